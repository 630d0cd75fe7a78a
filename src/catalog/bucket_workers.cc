/*
 * Hands out numbered sort jobs so that no bucket is sorted twice. A bucket's atomic state goes
 * from waiting to taken to sorted, and the thread whose exchange makes the first step runs the
 * sort. Workers and AwaitHelping draw numbers from one shared counter, while Await goes straight
 * for its own bucket, so the states, not the counter, settle who sorts.
 */
#include "catalog/bucket_workers.h"

#include <sched.h>

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "platform/helper_thread.h"

namespace vorplex {

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

BucketWorkers::BucketWorkers(int count, std::function<void(int)> sort_bucket,
                             int most_threads)
    : sort_bucket_(std::move(sort_bucket)),
      states_(
          std::make_unique<std::atomic<uint8_t>[]>(static_cast<size_t>(count))),
      count_(count) {
  for (int i = 0; i < count; ++i) states_[i].store(kWaiting);
  // The program's thread sorts too, between its writes.
  const int workers =
      std::min({UsableCores() - 1, count - 1, most_threads - 1});
  // Where the host has no thread or memory to spare, fewer threads sort;
  // the calling thread alone sorts every bucket if need be.
  try {
    // With 8 usable cores, 3 buckets and no lower limit two helpers start; no buckets would give
    // -1, which must be raised to 0 before the cast.
    workers_.reserve(static_cast<size_t>(std::max(workers, 0)));
    for (int i = 0; i < workers; ++i) {
      workers_.push_back(StartHelperThread(
          [this](const std::stop_token& stop) { Work(stop); }));
    }
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
}

BucketWorkers::~BucketWorkers() {
  for (std::jthread& worker : workers_) worker.request_stop();
  workers_.clear();
}

bool BucketWorkers::TrySort(int index) {
  uint8_t expected = kWaiting;
  if (!states_[index].compare_exchange_strong(expected, kTaken)) return false;
  sort_bucket_(index);
  // Stored after the sort returns, so a thread that reads it also sees the bucket's finished
  // entries.
  states_[index].store(kSorted);
  states_[index].notify_all();
  return true;
}

void BucketWorkers::Work(const std::stop_token& stop) {
  while (!stop.stop_requested()) {
    const int index = next_.fetch_add(1);
    if (index >= count_) return;
    TrySort(index);
  }
}

void BucketWorkers::AwaitHelping(int index) {
  while (states_[index].load() != kSorted) {
    if (TrySort(index)) return;
    const int other = next_.fetch_add(1);
    // The counter has run out: no bucket is left to help with, only the wait.
    if (other >= count_) break;
    TrySort(other);
  }
  Await(index);
}

void BucketWorkers::Await(int index) {
  if (TrySort(index)) return;
  for (uint8_t state = states_[index].load(); state != kSorted;
       state = states_[index].load()) {
    states_[index].wait(state);
  }
}

}  // namespace vorplex
