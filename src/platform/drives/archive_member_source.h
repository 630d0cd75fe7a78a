// The member of an archive or compressed stream that is being read, as an
// image decoded only as far as it is read.
#pragma once

#include <archive.h>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/drives/image_source.h"

namespace vorplex {

// Pulls the current member's data from `reader` as reads come in and keeps
// what it pulled, so that a read below it is served again. Its size is
// `max_size`, the largest the member may be, as the member's own is known
// only once it is decoded to its end; a read past the data the member
// holds, or into data that cannot be decoded, raises 57.
class ArchiveMemberSource : public ImageSource {
 public:
  ArchiveMemberSource(archive* reader, uint64_t max_size)
      : reader_(reader), size_(max_size) {}
  uint64_t Size() const override { return size_; }
  void Read(uint64_t offset, std::span<uint8_t> out) override;
  // Writes the whole member to the empty file `fd`; false when it cannot be
  // decoded or is larger than the size.
  bool SpoolTo(int fd);
  // Decodes the rest of the member without keeping it, so that a stream cut
  // short or damaged after the parts that were read is still found out;
  // false when it cannot be decoded to its end or is larger than the size.
  bool DecodesToItsEnd();

 private:
  // Pulls data until `end` bytes are held or the member ends; false at a
  // decoding error.
  bool PullUntil(uint64_t end);
  // The member's next block; false at its end or a decoding error, which
  // sets `failed_`.
  bool NextBlock(std::span<const uint8_t>& block, uint64_t& offset);

  archive* reader_;
  uint64_t size_;
  std::vector<uint8_t> held_;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace vorplex
