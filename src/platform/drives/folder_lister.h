// A folder seen as a diskette: a mounted medium or any directory.
#pragma once

#include <string>
#include <vector>

namespace vorplex {

// The regular files of `folder` that are not hidden (no leading "."; on a
// mounted FAT medium neither hidden nor system), in the order the file
// system returns them, each under its 8.3 name (see ShortNames). Raises
// the drive's error number when the folder cannot be read.
std::vector<std::string> ListFolderFiles(const std::string& folder);

}  // namespace vorplex
