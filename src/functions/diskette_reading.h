// What a scan reads of a diskette, the menu's and the command line's alike:
// the names its records get and the facts of the disk and its files.
#pragma once

#include <string>
#include <vector>

#include "platform/drives/disk_facts.h"
#include "platform/drives/drive_map.h"
#include "shell/traps.h"

namespace vorplex {

struct DisketteReading {
  // Whether a block device's files are read and hashed too (an image's
  // and a folder's always are).
  bool device_contents = false;
  // Whether the files of the folders below the root get records too.
  bool subdirectories = false;
};

struct DisketteRead {
  // The root's files in the listing's order, then with `subdirectories`
  // those of the folders, as the facts give them.
  std::vector<std::string> names;
  DiskFacts facts;
};

// Reads drive 'A' or 'B' through `traps`, as one attempt: a failure of the
// listing, or a FAT that cannot be read, is the drive's error.
DisketteRead ReadDiskette(Traps& traps, DriveMap& drives, char drive,
                          const DisketteReading& how);

// The files of `facts` whose content could not be read.
std::vector<const FileFacts*> UnreadableFiles(const DiskFacts& facts);

}  // namespace vorplex
