/*
 * Serves random reads from a forward-only archive stream by keeping the decoded bytes from the
 * member's start onwards. Reads pull blocks on demand; the rest can then be drained, either into a
 * file or just to check it. All of these share one stream position, and an error in the stream is
 * remembered, so later calls fail too.
 */
#include "platform/drives/archive_member_source.h"

#include <unistd.h>

#include <algorithm>

#include "platform/base/numbered_error.h"
#include "platform/drives/decoding_child.h"

namespace vorplex {

bool ArchiveMemberSource::NextBlock(std::span<const uint8_t>& block,
                                    uint64_t& offset) {
  if (ended_ || failed_) return false;
  const void* data;
  size_t size;
  la_int64_t at;
  int status = archive_read_data_block(reader_, &data, &size, &at);
  if (status == ARCHIVE_EOF) {
    ended_ = true;
    return false;
  }
  // Sparse members come with offsets, forward only; the gaps are zeros.
  failed_ = status != ARCHIVE_OK || at < 0 ||
            static_cast<uint64_t>(at) > size_ ||
            size > size_ - static_cast<uint64_t>(at);
  if (failed_) return false;
  block = std::span(static_cast<const uint8_t*>(data), size);
  offset = static_cast<uint64_t>(at);
  return true;
}

bool ArchiveMemberSource::PullUntil(uint64_t end) {
  std::span<const uint8_t> block;
  uint64_t offset;
  while (held_.size() < end && NextBlock(block, offset)) {
    if (offset < held_.size()) {
      failed_ = true;
      break;
    }
    // Fills a gap with zeros: with 512 bytes held, a 512-byte block at 1024 leaves 1536 held.
    held_.resize(static_cast<size_t>(offset), 0);
    held_.insert(held_.end(), block.begin(), block.end());
  }
  return !failed_;
}

void ArchiveMemberSource::Read(uint64_t offset, std::span<uint8_t> out) {
  // Subtracting instead of adding keeps a huge offset from wrapping past the check.
  if (offset > size_ || out.size() > size_ - offset) RaiseError(57);
  const uint64_t end = offset + out.size();
  // A member that ends early is no error to PullUntil, so the length is tested as well.
  if (!PullUntil(end) || held_.size() < end) RaiseError(57);
  std::copy_n(held_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(),
              out.begin());
}

bool ArchiveMemberSource::SpoolTo(int fd) {
  if (failed_ || !WriteAllTo(fd, held_.data(), held_.size())) return false;
  uint64_t written = held_.size();
  // The kept bytes are given up here, so reads have to come before spooling.
  held_ = {};
  std::span<const uint8_t> block;
  uint64_t offset;
  while (NextBlock(block, offset)) {
    if (offset < written ||
        pwrite(fd, block.data(), block.size(), static_cast<off_t>(offset)) !=
            static_cast<ssize_t>(block.size())) {
      return false;
    }
    written = offset + block.size();
  }
  return !failed_;
}

// Carries on after the held bytes, which stay readable if the rest decodes.
bool ArchiveMemberSource::DecodesToItsEnd() {
  uint64_t end = held_.size();
  std::span<const uint8_t> block;
  uint64_t offset;
  while (NextBlock(block, offset)) {
    if (offset < end) {
      failed_ = true;
      break;
    }
    end = offset + block.size();
  }
  return !failed_;
}

}  // namespace vorplex
