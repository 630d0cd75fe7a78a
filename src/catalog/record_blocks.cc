#include "catalog/record_blocks.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "catalog/block_pass.h"
#include "catalog/find_text.h"
#include "platform/base/mutex.h"

namespace vorplex {
namespace {

// A search that has found nothing in this many blocks goes on over the
// rest on worker threads; one that finds texts often stays on one.
constexpr int kBlocksBeforeWorkers = 32;
// Past this many threads the copies out of the page cache, not the
// search, bound a pass, and each further thread costs its start.
constexpr int kMostThreads = 4;
// The blocks searched ahead of the next one whose outcome is taken, for
// each thread: enough that a thread seldom waits for another.
constexpr int64_t kBlocksAheadPerThread = 8;

// Block buffers handed between the threads of a search, so that each
// thread reuses one while it is hot in its cache.
class BlockBuffers {
 public:
  std::vector<uint8_t> Take() EXCLUDES(mutex_) {
    MutexLock hold(mutex_);
    if (free_.empty()) return {};
    std::vector<uint8_t> buffer = std::move(free_.back());
    free_.pop_back();
    return buffer;
  }
  void Give(std::vector<uint8_t> buffer) EXCLUDES(mutex_) {
    MutexLock hold(mutex_);
    free_.push_back(std::move(buffer));
  }

 private:
  Mutex mutex_;
  std::vector<std::vector<uint8_t>> free_ GUARDED_BY(mutex_);
};

}  // namespace

RecordBlocks::RecordBlocks(FileTable& files, int number, int record_length,
                           int64_t first, int64_t last)
    : files_(files),
      number_(number),
      record_length_(static_cast<size_t>(record_length)),
      next_(first),
      last_(last) {}

int64_t RecordBlocks::RecordsPerBlock() const {
  return static_cast<int64_t>(
      std::max<size_t>(1, kRecordBlockBytes / record_length_));
}

void RecordBlocks::Load() {
  if (next_ >= block_first_ && next_ < block_first_ + block_records_) return;
  block_first_ = next_;
  block_records_ = std::min(RecordsPerBlock(), last_ - next_ + 1);
  block_.resize(static_cast<size_t>(block_records_) * record_length_);
  files_.ReadRecord(number_, block_first_, block_);
}

std::span<const uint8_t> RecordBlocks::Next() {
  if (next_ > last_) return {};
  Load();
  size_t at = static_cast<size_t>(next_ - block_first_) * record_length_;
  ++next_;
  return std::span<const uint8_t>(block_.data() + at, record_length_);
}

std::span<const uint8_t> RecordBlocks::NextRun(std::vector<uint8_t>& into,
                                               int64_t most) {
  if (next_ > last_) return {};
  const int64_t count = std::min(most, last_ - next_ + 1);
  into.resize(static_cast<size_t>(count) * record_length_);
  files_.ReadRecord(number_, next_, into);
  next_ += count;
  return into;
}

void RecordBlocks::SkipRecordsWithout(std::string_view text) {
  if (text.empty()) return;
  // A field lies inside its record and a record inside one block, so a
  // search of each block finds every record with a field holding the text.
  for (int searched = 0; next_ <= last_; ++searched) {
    if (searched == kBlocksBeforeWorkers &&
        ThreadsForPass(files_, last_ - next_ + 1, /*reads=*/true) != 1) {
      if (SkipOnWorkers(text)) return;
    }
    Load();
    size_t start = static_cast<size_t>(next_ - block_first_) * record_length_;
    std::string_view bytes(reinterpret_cast<const char*>(block_.data()),
                           block_.size());
    size_t hit = FindText(bytes, text, start);
    if (hit != std::string_view::npos) {
      next_ = block_first_ + static_cast<int64_t>(hit / record_length_);
      return;
    }
    next_ = block_first_ + block_records_;
  }
}

bool RecordBlocks::SkipOnWorkers(std::string_view text) {
  constexpr int64_t kNoText = -1;
  const int64_t per_block = RecordsPerBlock();
  const int64_t first = next_;
  const int threads = std::min(UsableCores(), kMostThreads);
  const int64_t ahead = kBlocksAheadPerThread * threads;
  block_records_ = 0;  // the workers read into buffers of their own
  BlockBuffers buffers;
  // Per place: the first record of its block that may hold the text, or
  // kNoText.
  std::vector<int64_t> outcomes(static_cast<size_t>(ahead), kNoText);
  int64_t found = kNoText;
  const BlockPassEnd end = RunBlockPass(BlockPass{
      .blocks = (last_ - first) / per_block + 1,
      .work =
          [&](int64_t block) {
            const auto place = static_cast<size_t>(block % ahead);
            const int64_t start = first + block * per_block;
            const int64_t records = std::min(per_block, last_ - start + 1);
            std::vector<uint8_t> buffer;
            try {
              buffer = buffers.Take();
              buffer.resize(static_cast<size_t>(records) * record_length_);
            } catch (const std::bad_alloc&) {
              return false;  // made again through the traps
            }
            const bool read = files_.TryReadRecord(number_, start, buffer);
            if (read) {
              const size_t hit = FindText(
                  std::string_view(reinterpret_cast<const char*>(buffer.data()),
                                   buffer.size()),
                  text, 0);
              outcomes[place] =
                  hit == std::string_view::npos
                      ? kNoText
                      : start + static_cast<int64_t>(hit / record_length_);
            }
            try {
              buffers.Give(std::move(buffer));
            } catch (const std::bad_alloc&) {
            }
            return read;
          },
      .hand_on =
          [&](int64_t block) {
            found = outcomes[static_cast<size_t>(block % ahead)];
            return found == kNoText;
          },
      .most_ahead = ahead,
      .threads = threads,
  });
  if (found != kNoText) {
    next_ = found;
    return true;
  }
  if (end.read_failed) {
    next_ = first + end.handed_on * per_block;
    return false;
  }
  next_ = last_ + 1;
  return true;
}

}  // namespace vorplex
