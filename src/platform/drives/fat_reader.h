// A FAT12, FAT16 or FAT32 volume read straight from the medium, which is
// treated as hostile input.
#pragma once

#include <string>
#include <vector>

#include "platform/drives/disk_facts.h"
#include "platform/drives/image_source.h"

namespace vorplex {

// Names of the ordinary files in the root directory of the volume in
// `image`, in on-disk order and each once: deleted slots, long-name slots,
// the volume label, directories, hidden and system files are left out.
// Raises 57 for a medium that is not a FAT volume, is damaged or cannot be
// read (a sector of its boot sector or root directory that holds an
// imager's bad-sector filler included), 72 for a FAT volume of a geometry
// this reader does not take.
std::vector<std::string> ReadFatRootDirectory(ImageSource& image);

// The volume and every file of every folder, folders below the root walked
// to a bounded depth, each folder's files once and in on-disk order, the
// root's first. With `contents`, every file's data is read and hashed;
// sectors of file data or of folders below the root that cannot be read
// are kept in the facts and the reading goes on. Raises 57 or 72 as the
// root listing does, and 57 as well when a sector of the FAT cannot be
// read.
DiskFacts ReadFatDisk(ImageSource& image, bool contents);

}  // namespace vorplex
