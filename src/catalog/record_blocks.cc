#include "catalog/record_blocks.h"

#include <algorithm>
#include <cstring>

namespace vorplex {
namespace {

// Below the file table's read-ahead, so a block costs one host read.
constexpr size_t kBlockBytes = 240 * 1024;

// The first place from `start` on where `bytes` hold `text`: memchr for the
// text's last byte, then a comparison of the bytes before it.
size_t FindText(std::string_view bytes, std::string_view text, size_t start) {
  const size_t before = text.size() - 1;
  const char last = text.back();
  for (size_t at = start + before; at < bytes.size();) {
    const void* found = std::memchr(bytes.data() + at, last, bytes.size() - at);
    if (found == nullptr) return std::string_view::npos;
    at = static_cast<size_t>(static_cast<const char*>(found) - bytes.data());
    if (bytes.compare(at - before, before, text, 0, before) == 0) {
      return at - before;
    }
    ++at;
  }
  return std::string_view::npos;
}

}  // namespace

RecordBlocks::RecordBlocks(FileTable& files, int number, int record_length,
                           int64_t first, int64_t last)
    : files_(files),
      number_(number),
      record_length_(static_cast<size_t>(record_length)),
      next_(first),
      last_(last) {}

void RecordBlocks::Load() {
  if (next_ >= block_first_ && next_ < block_first_ + block_records_) return;
  auto per_block =
      static_cast<int64_t>(std::max<size_t>(1, kBlockBytes / record_length_));
  block_first_ = next_;
  block_records_ = std::min(per_block, last_ - next_ + 1);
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
  while (next_ <= last_) {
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

}  // namespace vorplex
