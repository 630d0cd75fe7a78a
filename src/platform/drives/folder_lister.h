// A folder seen as a diskette: a mounted medium or any directory.
#pragma once

#include <string>
#include <vector>

#include "platform/drives/disk_facts.h"

namespace vorplex {

// The regular files of `folder` that are not hidden (no leading "."; on a
// mounted FAT medium neither hidden nor system), in the order the file
// system returns them, each under its 8.3 name (see ShortNames). Raises
// the drive's error number when the folder cannot be read.
std::vector<std::string> ListFolderFiles(const std::string& folder);

// The same files with their facts, followed by those of the folders below
// it (walked to a bounded depth, links to folders not followed), each
// folder under its 8.3 name; with `contents`, each file is read and hashed.
// A folder below `folder` that cannot be read is passed over.
DiskFacts ReadFolderDisk(const std::string& folder, bool contents);

}  // namespace vorplex
