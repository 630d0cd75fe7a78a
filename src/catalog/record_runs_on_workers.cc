// RecordBlocks::PutRunsOnWorkers: every thread of the pool reads a run
// into a slot of a ring and converts it there; whichever thread finds the
// next run to put converted puts it, and every converted run after it, so
// that no thread waits for another in turn.
#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <vector>

#include "catalog/bucket_workers.h"
#include "catalog/record_blocks.h"

namespace vorplex {
namespace {

// Past this many threads the copies out of the page cache, not the
// conversion, bound a pass, and each further thread costs its start.
constexpr int kMostThreads = 4;
// Runs converted ahead of the next one to put, for each thread.
constexpr int kSlotsPerThread = 3;
// The runs handed to the pool at a time, which bounds its bookkeeping on
// a file of any length.
constexpr int kWindowRuns = 4096;

// The place of one run of the ring: its records and what they became.
struct RunSlot {
  std::vector<uint8_t> images;
  // Left unfilled, so that only the bytes used are touched.
  std::unique_ptr<char[]> out;
  const char* end = nullptr;
  std::atomic<int> converted{-1};  // the run whose bytes the slot holds
};

// The runs of one window, converted into `slots` and put in order.
class OrderedRuns {
 public:
  OrderedRuns(std::vector<RunSlot>& slots, const RunOutput& output)
      : slots_(slots), output_(output) {
    for (RunSlot& slot : slots_) slot.converted.store(-1);
  }

  // Waits until the slot of `run` is free; false once the pass has
  // stopped at or before `run`.
  bool AwaitRoom(int run) {
    const int ring = static_cast<int>(slots_.size());
    for (int state = put_.load();; state = put_.load()) {
      if (run >= stopped_at()) return false;
      if (run < (state & ~kStopped) + ring) return true;
      put_.wait(state);
    }
  }
  RunSlot& SlotOf(int run) {
    return slots_[static_cast<size_t>(run) % slots_.size()];
  }
  // The run's bytes are in its slot: puts it if its turn has come.
  void Converted(int run) {
    SlotOf(run).converted.store(run);
    PutReady();
  }
  // No run from `run` on is put.
  void StopAt(int run) {
    int at = stop_at_.load();
    while (run < at && !stop_at_.compare_exchange_weak(at, run)) {
    }
    put_.fetch_or(kStopped);
    put_.notify_all();
  }
  int stopped_at() const { return stop_at_.load(); }
  bool refused() const { return refused_.load(); }

 private:
  static constexpr int kStopped = 1 << 30;

  // Puts the converted runs from the next one on, unless another thread is
  // putting; a run converted while that thread lets go is put by one of
  // the two.
  void PutReady() {
    for (;;) {
      if (putting_.exchange(true)) return;
      for (int run = put_.load() & ~kStopped;
           run < stopped_at() && SlotOf(run).converted.load() == run; ++run) {
        Put(run);
      }
      putting_.store(false);
      const int next = put_.load() & ~kStopped;
      if (next >= stopped_at() || SlotOf(next).converted.load() != next) {
        return;
      }
    }
  }

  void Put(int run) {
    RunSlot& slot = SlotOf(run);
    bool taken = false;
    try {
      taken = output_.put(std::string_view(
          slot.out.get(), static_cast<size_t>(slot.end - slot.out.get())));
    } catch (...) {
    }
    if (!taken) {
      refused_.store(true);
      StopAt(run + 1);
    }
    put_.fetch_add(1);
    put_.notify_all();
  }

  std::vector<RunSlot>& slots_;
  const RunOutput& output_;
  std::atomic<int> put_{0};  // the runs put, with kStopped once stopped
  std::atomic<int> stop_at_{INT_MAX};
  std::atomic<bool> putting_{false};
  std::atomic<bool> refused_{false};
};

}  // namespace

bool RecordBlocks::PutRunsOnWorkers(const RunOutput& output) {
  const int64_t per_run = std::max<int64_t>(1, output.run_records);
  if (!files_.ReadsConcurrently() || UsableCores() < 2 ||
      last_ - next_ + 1 <= per_run) {
    return true;
  }
  const int threads = std::min(UsableCores(), kMostThreads);
  std::vector<RunSlot> slots(static_cast<size_t>(threads * kSlotsPerThread));
  const size_t out_room = static_cast<size_t>(per_run) * output.room_per_record;
  while (next_ <= last_) {
    const int64_t first = next_;
    const auto runs = static_cast<int>(
        std::min<int64_t>(kWindowRuns, (last_ - first) / per_run + 1));
    OrderedRuns ordered(slots, output);
    auto convert_run = [&](int run) {
      if (!ordered.AwaitRoom(run)) return;
      const int64_t start = first + run * per_run;
      const int64_t records = std::min(per_run, last_ - start + 1);
      RunSlot& slot = ordered.SlotOf(run);
      try {
        slot.images.resize(static_cast<size_t>(records) * record_length_);
        if (!slot.out)
          slot.out = std::make_unique_for_overwrite<char[]>(out_room);
      } catch (...) {
        ordered.StopAt(run);  // no memory: the traps answer it on the way on
        return;
      }
      if (!files_.TryReadRecord(number_, start, slot.images)) {
        ordered.StopAt(run);
        return;
      }
      slot.end = output.convert(slot.images, slot.out.get());
      ordered.Converted(run);
    };
    {
      BucketWorkers workers(runs, convert_run, threads);
      for (int run = 0; run < runs && run < ordered.stopped_at(); ++run) {
        workers.AwaitHelping(run);
      }
    }
    if (ordered.refused()) return false;
    if (ordered.stopped_at() < runs) {
      next_ = first + ordered.stopped_at() * per_run;
      return true;
    }
    next_ = first + runs * per_run;
  }
  next_ = last_ + 1;
  return true;
}

}  // namespace vorplex
