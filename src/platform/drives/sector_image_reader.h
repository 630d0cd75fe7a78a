// Diskette images kept as recorded sectors (ImageDisk, TeleDisk, CopyQM and
// the other formats of the disk-image library), turned into the plain
// sector-by-sector image a FAT reader takes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/drives/decoded_image.h"

namespace vorplex {

// The form a sector image was found in, and the bytes of its plain image
// that could not be read.
struct SectorImageRead {
  ImageLayer format = ImageLayer::kImageDisk;
  std::vector<ByteRange> unreadable;
};

// Writes the logical sectors of the image in the open file `recorded_fd` to
// `output_fd`, in order; a sector that cannot be read as zeros, its bytes
// kept in `read`. False when the file is none of those formats, would give
// more than `max_output` bytes, or holds more unreadable parts than a
// decoder sends. The format is found by content; a plain image is not one
// of them.
bool ReadSectorImage(int recorded_fd, int output_fd, uint64_t max_output,
                     SectorImageRead& read);

}  // namespace vorplex
