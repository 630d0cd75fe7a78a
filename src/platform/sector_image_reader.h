// Diskette images kept as recorded sectors (ImageDisk, TeleDisk, CopyQM and
// the other formats of the disk-image library), turned into the plain
// sector-by-sector image a FAT reader takes.
#pragma once

#include <cstdint>

namespace vorplex {

// Writes the logical sectors of the image in the open file `image_fd` to
// `output_fd`, in order. False when the file is none of those formats, is
// damaged, or would give more than `max_output` bytes. The format is found
// by content; a plain image is not one of them.
bool ReadSectorImage(int image_fd, int output_fd, uint64_t max_output);

}  // namespace vorplex
