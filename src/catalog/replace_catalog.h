// Puts a rewritten copy in the catalogue's place, atomically: the copy is
// made durable and renamed over the catalogue, then the folder is synced.
#pragma once

#include <string>

namespace vorplex {

class FileTable;

// Closes every file, then replaces VORPLEX.DBF by `source`. A missing
// source leaves the catalogue as it is.
void ReplaceCatalog(FileTable& files, const std::string& source);

}  // namespace vorplex
