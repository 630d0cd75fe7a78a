// Sorts the buckets of the sort on a pool of worker threads while the
// program's thread takes them in output order; the pool is joined before
// the sort returns, so the program stays one loop. A long block search
// hands out its blocks the same way.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace vorplex {

// The cores this process may run on (a pinned run sees its pinning).
int UsableCores();

class BucketWorkers {
 public:
  static constexpr int kEveryCore = 1 << 30;

  // `sort_bucket(i)` sorts bucket i (0 to count - 1) and touches nothing
  // another bucket's sort touches. Workers take the buckets in order, one
  // at a time; none is started on a machine with one usable core, and at
  // most `most_threads` threads sort, the calling one included.
  BucketWorkers(int count, std::function<void(int)> sort_bucket,
                int most_threads = kEveryCore);
  // Lets the workers finish the bucket in hand and joins them.
  ~BucketWorkers();
  BucketWorkers(const BucketWorkers&) = delete;
  BucketWorkers& operator=(const BucketWorkers&) = delete;

  // Returns once bucket `index` is sorted, sorting it on the calling
  // thread when no worker has taken it yet.
  void Await(int index);
  // Await, but while bucket `index` is in another thread's hands, the
  // calling thread sorts buckets no thread has taken yet, as a worker does.
  void AwaitHelping(int index);

 private:
  enum State : uint8_t { kWaiting, kTaken, kSorted };
  // Sorts bucket `index` unless another thread took it; returns whether
  // this thread did.
  bool TrySort(int index);
  void Work(const std::stop_token& stop);

  std::function<void(int)> sort_bucket_;
  std::unique_ptr<std::atomic<uint8_t>[]> states_;
  int count_;
  std::atomic<int> next_{0};
  std::vector<std::jthread> workers_;
};

}  // namespace vorplex
