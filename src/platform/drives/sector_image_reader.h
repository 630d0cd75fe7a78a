// Diskette images kept as recorded sectors (ImageDisk, TeleDisk, CopyQM and
// the other formats of the disk-image library), turned into the plain
// sector-by-sector image a FAT reader takes.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/drives/decoded_image.h"
#include "platform/drives/image_source.h"

namespace vorplex {

// Calls `use` with the form of the sector image in the open file
// `image_fd`, its plain image, whose sectors are decoded as they are read,
// and the size of its sectors, and returns what it returns; false when the
// file is none of those formats or its plain image would be larger than
// `max_size`. A sector that cannot be read raises 57. The format is found
// by content; a plain image is not one of them.
bool UseSectorImage(
    int image_fd, uint64_t max_size,
    const std::function<bool(ImageLayer format, ImageSource& image,
                             uint64_t sector_size)>& use);

// Passes the bytes of `image` to `write`, in order, a track's worth or so
// at a time; a sector that cannot be read as zeros, its bytes kept in
// `unreadable`. False when `write` fails or more ranges could not be read
// than a decoder sends.
bool CopySectors(ImageSource& image, uint64_t sector_size,
                 const std::function<bool(std::span<const uint8_t>)>& write,
                 std::vector<ByteRange>& unreadable);

}  // namespace vorplex
