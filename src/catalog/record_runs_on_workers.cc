// RecordBlocks::PutRunsOnWorkers: the threads of the pass read the runs
// ahead into the places of a ring and convert them there; the calling
// thread puts them in order.
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "catalog/block_pass.h"
#include "catalog/record_blocks.h"

namespace vorplex {
namespace {

// Past this many threads the copies out of the page cache, not the
// conversion, bound a pass, and each further thread costs its start.
constexpr int kMostThreads = 4;
// Runs converted ahead of the next one to put, for each thread: enough
// that a thread seldom waits for another.
constexpr int kSlotsPerThread = 3;

// The place of one run of the ring: its records and what they became.
struct RunSlot {
  std::vector<uint8_t> images;
  // Left unfilled, so that only the bytes used are touched.
  std::unique_ptr<char[]> out;
  const char* end = nullptr;
};

}  // namespace

bool RecordBlocks::PutRunsOnWorkers(const RunOutput& output) {
  const int64_t per_run = std::max<int64_t>(1, output.run_records);
  const int64_t records = last_ - next_ + 1;
  int threads = output.threads;
  if (threads == 0) {
    threads = ThreadsForPass(files_, records, /*reads=*/true) == 1
                  ? 1
                  : std::min(UsableCores(), kMostThreads);
  }
  if (threads < 2 || records <= per_run) return true;
  std::vector<RunSlot> slots(static_cast<size_t>(threads * kSlotsPerThread));
  const auto ring = static_cast<int64_t>(slots.size());
  const size_t out_room = static_cast<size_t>(per_run) * output.room_per_record;
  const int64_t first = next_;
  bool refused = false;
  const BlockPassEnd end = RunBlockPass(BlockPass{
      .blocks = (records - 1) / per_run + 1,
      .work =
          [&](int64_t run) {
            const int64_t start = first + run * per_run;
            const int64_t count = std::min(per_run, last_ - start + 1);
            RunSlot& slot = slots[static_cast<size_t>(run % ring)];
            try {
              slot.images.resize(static_cast<size_t>(count) * record_length_);
              if (!slot.out) {
                slot.out = std::make_unique_for_overwrite<char[]>(out_room);
              }
            } catch (const std::bad_alloc&) {
              return false;  // the traps answer it on the way on
            }
            if (!files_.TryReadRecord(number_, start, slot.images)) {
              return false;
            }
            slot.end = output.convert(slot.images, slot.out.get());
            return true;
          },
      .hand_on =
          [&](int64_t run) {
            const RunSlot& slot = slots[static_cast<size_t>(run % ring)];
            refused = !output.put(std::string_view(
                slot.out.get(),
                static_cast<size_t>(slot.end - slot.out.get())));
            return !refused;
          },
      .most_ahead = ring,
      .threads = threads,
  });
  if (refused) return false;
  next_ = end.read_failed ? first + end.handed_on * per_run : last_ + 1;
  return true;
}

}  // namespace vorplex
