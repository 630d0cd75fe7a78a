#include "platform/drives/recorded_reads.h"

#include <algorithm>
#include <cstring>

#include "platform/base/numbered_error.h"
#include "platform/drives/decoding_child.h"

namespace vorplex {
namespace {

// More reads than listing the largest root directory makes, one slot at a
// time, with the FAT entries of its chain: a child that sends more is
// refused before they cost the program any memory.
constexpr uint64_t kMostReads = 1 << 18;

// The format: the image's size, then for every read its offset, its length
// and its bytes; each number 8 bytes in the machine's order.
void PutNumber(std::vector<uint8_t>& out, uint64_t number) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&number);
  out.insert(out.end(), bytes, bytes + sizeof number);
}

uint64_t TakeNumber(std::span<const uint8_t>& bytes) {
  uint64_t number;
  if (bytes.size() < sizeof number) RaiseError(57);
  std::memcpy(&number, bytes.data(), sizeof number);
  bytes = bytes.subspan(sizeof number);
  return number;
}

}  // namespace

void RecordingImageSource::Read(uint64_t offset, std::span<uint8_t> out) {
  inner_.Read(offset, out);
  std::vector<uint8_t>& kept = reads_[offset];
  if (kept.size() < out.size()) kept.assign(out.begin(), out.end());
}

// Sent in one write, which the parent takes in one read.
bool RecordingImageSource::WriteTo(int fd) const {
  size_t total = sizeof(uint64_t);
  for (const auto& [offset, bytes] : reads_) {
    total += 2 * sizeof(uint64_t) + bytes.size();
  }
  std::vector<uint8_t> out;
  out.reserve(total);
  PutNumber(out, Size());
  for (const auto& [offset, bytes] : reads_) {
    PutNumber(out, offset);
    PutNumber(out, bytes.size());
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return WriteAllTo(fd, out.data(), out.size());
}

RecordedImageSource::RecordedImageSource(std::span<const uint8_t> bytes,
                                         uint64_t max_size) {
  size_ = TakeNumber(bytes);
  if (size_ > max_size) RaiseError(57);
  for (uint64_t count = 0; !bytes.empty(); ++count) {
    if (count == kMostReads) RaiseError(57);
    uint64_t offset = TakeNumber(bytes);
    uint64_t length = TakeNumber(bytes);
    if (offset > size_ || length > size_ - offset || length > bytes.size()) {
      RaiseError(57);
    }
    std::span<const uint8_t>& kept = reads_[offset];
    if (kept.size() < length) kept = bytes.first(length);
    bytes = bytes.subspan(length);
  }
}

void RecordedImageSource::Read(uint64_t offset, std::span<uint8_t> out) {
  // The recorded read that starts last at or before `offset`.
  auto read = reads_.upper_bound(offset);
  if (read == reads_.begin()) RaiseError(57);
  --read;
  const uint64_t skip = offset - read->first;
  if (skip > read->second.size() || out.size() > read->second.size() - skip) {
    RaiseError(57);
  }
  std::copy_n(read->second.begin() + static_cast<std::ptrdiff_t>(skip),
              out.size(), out.begin());
}

}  // namespace vorplex
