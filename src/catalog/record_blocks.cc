#include "catalog/record_blocks.h"

#include <algorithm>
#include <utility>

#include "catalog/bucket_workers.h"
#include "catalog/find_text.h"
#include "platform/mutex.h"

namespace vorplex {
namespace {

// A search that has found nothing in this many blocks goes on over the
// rest on worker threads; one that finds texts often stays on one.
constexpr int kBlocksBeforeWorkers = 32;
// The blocks the workers are given at a time, which bounds their
// bookkeeping on a file of any length.
constexpr int64_t kWorkerWindowBlocks = 4096;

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
  bool on_workers = files_.ReadsConcurrently();
  for (int searched = 0; next_ <= last_; ++searched) {
    if (on_workers && searched == kBlocksBeforeWorkers) {
      if (SkipOnWorkers(text)) return;
      on_workers = false;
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
  constexpr int64_t kNoText = 0;
  constexpr int64_t kReadFailed = -1;
  const int64_t per_block = RecordsPerBlock();
  block_records_ = 0;  // the workers read into buffers of their own
  BlockBuffers buffers;
  while (next_ <= last_) {
    const int64_t first = next_;
    const auto count = static_cast<int>(
        std::min(kWorkerWindowBlocks, (last_ - first) / per_block + 1));
    // Per block: the first record that may hold the text, kNoText or
    // kReadFailed; each is written by the thread that searched the block.
    std::vector<int64_t> outcomes(static_cast<size_t>(count), kNoText);
    auto search_block = [&](int index) {
      const int64_t start = first + index * per_block;
      const int64_t records = std::min(per_block, last_ - start + 1);
      int64_t& outcome = outcomes[static_cast<size_t>(index)];
      try {
        std::vector<uint8_t> buffer = buffers.Take();
        buffer.resize(static_cast<size_t>(records) * record_length_);
        if (!files_.TryReadRecord(number_, start, buffer)) {
          outcome = kReadFailed;
        } else {
          size_t hit = FindText(
              std::string_view(reinterpret_cast<const char*>(buffer.data()),
                               buffer.size()),
              text, 0);
          if (hit != std::string_view::npos) {
            outcome = start + static_cast<int64_t>(hit / record_length_);
          }
        }
        buffers.Give(std::move(buffer));
      } catch (...) {
        outcome = kReadFailed;  // no memory for a buffer
      }
    };
    BucketWorkers workers(count, search_block);
    for (int index = 0; index < count; ++index) {
      workers.AwaitHelping(index);
      const int64_t outcome = outcomes[static_cast<size_t>(index)];
      if (outcome == kReadFailed) {
        next_ = first + index * per_block;
        return false;
      }
      if (outcome != kNoText) {
        next_ = outcome;
        return true;
      }
    }
    next_ = first + count * per_block;
  }
  return true;
}

}  // namespace vorplex
