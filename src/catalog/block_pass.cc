#include "catalog/block_pass.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/base/helper_thread.h"

namespace vorplex {
namespace {

enum State : uint8_t { kWaiting, kTaken, kDone, kFailed };

// The state of one pass shared by its threads.
class PassState {
 public:
  explicit PassState(const BlockPass& pass)
      : pass_(pass),
        states_(std::make_unique<std::atomic<uint8_t>[]>(
            static_cast<size_t>(pass.blocks))) {
    for (int64_t i = 0; i < pass.blocks; ++i) states_[i].store(kWaiting);
  }

  // Works the next block not yet taken, when there is one within reach;
  // returns whether it did.
  bool WorkNext() {
    int64_t block = next_.load();
    for (;;) {
      if (block >= pass_.blocks || ended_.load()) return false;
      if (pass_.most_ahead > 0 &&
          block >= handed_on_.load() + pass_.most_ahead) {
        return false;
      }
      if (next_.compare_exchange_weak(block, block + 1)) break;
    }
    states_[block].store(kTaken);
    const bool done = pass_.work(block);
    states_[block].store(done ? kDone : kFailed);
    states_[block].notify_all();
    return true;
  }

  // A worker: blocks until none is left or the pass ends.
  void Work() {
    for (;;) {
      const int64_t handed = handed_on_.load();
      if (WorkNext()) continue;
      if (next_.load() >= pass_.blocks || ended_.load()) return;
      handed_on_.wait(handed);  // the next block is out of reach
    }
  }

  // The calling thread's part: waits for each block in order, working
  // others meanwhile, and hands it on.
  BlockPassEnd HandOn() {
    BlockPassEnd end;
    for (int64_t block = 0; block < pass_.blocks; ++block) {
      if (pass_.awaiting) pass_.awaiting(block);
      for (uint8_t state = states_[block].load();
           state == kWaiting || state == kTaken;
           state = states_[block].load()) {
        if (!WorkNext()) states_[block].wait(state);
      }
      if (states_[block].load() == kFailed) {
        end.read_failed = true;
        break;
      }
      const bool go_on = !pass_.hand_on || pass_.hand_on(block);
      handed_on_.fetch_add(1);
      handed_on_.notify_all();
      ++end.handed_on;
      if (!go_on) break;
    }
    End();
    return end;
  }

  // No block is taken from now on; waiting workers leave.
  void End() {
    ended_.store(true);
    handed_on_.fetch_add(1);
    handed_on_.notify_all();
  }

 private:
  const BlockPass& pass_;
  std::unique_ptr<std::atomic<uint8_t>[]> states_;
  std::atomic<int64_t> next_{0};
  std::atomic<int64_t> handed_on_{0};
  std::atomic<bool> ended_{false};
};

}  // namespace

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

int ThreadsForPass(const FileTable& files, int64_t records, bool reads) {
  const bool pays = records >= files.records_for_workers() &&
                    (!reads || files.ReadsConcurrently());
  return pays ? BlockPass::kEveryCore : 1;
}

BlockPassEnd RunBlockPass(const BlockPass& pass) {
  PassState state(pass);
  const int64_t threads =
      pass.threads == BlockPass::kEveryCore ? UsableCores() : pass.threads;
  const int64_t workers = std::min(threads, pass.blocks) - 1;
  std::vector<std::jthread> started;
  // Where the host has no thread or memory to spare, fewer threads work.
  try {
    started.reserve(static_cast<size_t>(std::max<int64_t>(workers, 0)));
    for (int64_t i = 0; i < workers; ++i) {
      started.push_back(StartHelperThread(
          [&state](const std::stop_token&) { state.Work(); }));
    }
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  try {
    return state.HandOn();
  } catch (...) {
    state.End();  // before the workers are joined
    throw;
  }
}

int64_t OrderedRunPlaces(int threads) {
  // Enough runs made ahead of the next one to put that a thread seldom
  // waits for another.
  constexpr int kPlacesPerThread = 3;
  return int64_t{std::max(threads, 1)} * kPlacesPerThread;
}

OrderedRunsEnd PutRunsInOrder(const OrderedRuns& runs) {
  // The place of one run: what it became, left unfilled so that only the
  // bytes used are touched.
  struct RunPlace {
    std::unique_ptr<char[]> out;
    const char* end = nullptr;
  };
  const int64_t ring = OrderedRunPlaces(runs.threads);
  std::vector<RunPlace> places(static_cast<size_t>(ring));
  OrderedRunsEnd end;
  end.put =
      RunBlockPass(
          BlockPass{
              .blocks = runs.runs,
              .work =
                  [&](int64_t run) {
                    const int64_t at = run % ring;
                    RunPlace& place = places[static_cast<size_t>(at)];
                    try {
                      if (!place.out) {
                        place.out = std::make_unique_for_overwrite<char[]>(
                            runs.room_per_run);
                      }
                    } catch (const std::bad_alloc&) {
                      return false;
                    }
                    place.end = runs.write(run, at, place.out.get());
                    return place.end != nullptr;
                  },
              .hand_on =
                  [&](int64_t run) {
                    const RunPlace& place =
                        places[static_cast<size_t>(run % ring)];
                    end.refused = !runs.put(std::string_view(
                        place.out.get(),
                        static_cast<size_t>(place.end - place.out.get())));
                    return !end.refused;
                  },
              .most_ahead = ring,
              .threads = runs.threads,
          })
          .handed_on;
  // A run refused was handed on but not put.
  if (end.refused) --end.put;
  return end;
}

}  // namespace vorplex
