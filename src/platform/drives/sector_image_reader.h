// Diskette images kept as recorded sectors (ImageDisk, TeleDisk, CopyQM and
// the other formats of the disk-image library), turned into the plain
// sector-by-sector image a FAT reader takes.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/drives/image_source.h"

namespace vorplex {

// Calls `use` with the image in the open file `image_fd` as a plain image
// whose sectors are decoded as they are read, and returns what it returns;
// false when the file is none of those formats or its plain image would be
// larger than `max_size`. A sector that cannot be read raises 57.
bool UseSectorImage(int image_fd, uint64_t max_size,
                    const std::function<bool(ImageSource&)>& use);

// Writes the logical sectors of the image in the open file `recorded_fd` to
// `output_fd`, in order. False when the file is none of those formats, is
// damaged, or would give more than `max_output` bytes. The format is found
// by content; a plain image is not one of them.
bool ReadSectorImage(int recorded_fd, int output_fd, uint64_t max_output);

}  // namespace vorplex
