// The root directory of a FAT12, FAT16 or FAT32 volume read straight from
// the medium, which is treated as hostile input.
#pragma once

#include <string>
#include <vector>

#include "platform/drives/image_source.h"

namespace vorplex {

// Names of the ordinary files in the root directory of the volume in
// `image`, in on-disk order and each once: deleted slots, long-name slots,
// the volume label, directories, hidden and system files are left out.
// Raises 57 for a medium that is not a FAT volume, is damaged or cannot be
// read, 72 for a FAT volume of a geometry this reader does not take.
std::vector<std::string> ReadFatRootDirectory(ImageSource& image);

}  // namespace vorplex
