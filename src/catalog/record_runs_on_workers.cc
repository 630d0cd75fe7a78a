// RecordBlocks::PutRunsOnWorkers: the threads of the pass read the runs
// ahead and convert them; the calling thread puts them in order.
#include <algorithm>
#include <new>
#include <vector>

#include "catalog/block_pass.h"
#include "catalog/record_blocks.h"

namespace vorplex {
namespace {

// Past this many threads the copies out of the page cache, not the
// conversion, bound a pass, and each further thread costs its start.
constexpr int kMostThreads = 4;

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
  // The records of each run, read into a place of the ring of their own.
  std::vector<std::vector<uint8_t>> images(
      static_cast<size_t>(OrderedRunPlaces(threads)));
  const int64_t first = next_;
  const OrderedRunsEnd end = PutRunsInOrder(OrderedRuns{
      .runs = (records - 1) / per_run + 1,
      .room_per_run = static_cast<size_t>(per_run) * output.room_per_record,
      .write = [&](int64_t run, int64_t place, char* out) -> char* {
        const int64_t start = first + run * per_run;
        const int64_t count = std::min(per_run, last_ - start + 1);
        std::vector<uint8_t>& run_images = images[static_cast<size_t>(place)];
        try {
          run_images.resize(static_cast<size_t>(count) * record_length_);
        } catch (const std::bad_alloc&) {
          return nullptr;  // the traps answer it on the way on
        }
        if (!files_.TryReadRecord(number_, start, run_images)) {
          return nullptr;
        }
        return output.convert(run_images, out);
      },
      .put = output.put,
      .threads = threads,
  });
  if (end.refused) return false;
  next_ = first + std::min(end.put * per_run, records);
  return true;
}

}  // namespace vorplex
