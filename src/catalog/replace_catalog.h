// Puts a rewritten copy in the catalogue's place, atomically: the copy is
// made durable and renamed over the catalogue, then the folder is synced.
#pragma once

#include <string>
#include <utility>

namespace vorplex {

class FileTable;

// Closes every file, then replaces VORPLEX.DBF by `source`. A missing
// source leaves the catalogue as it is.
void ReplaceCatalog(FileTable& files, const std::string& source);

// Removes the file `name` of the data folder if it is there, past the
// traps; a file that cannot be removed stays. Never throws, so that it can
// run while a step ends.
void DropFile(FileTable& files, const std::string& name) noexcept;

// Removes the copy `name` when the step ends, however it ends, unless the
// copy took the catalogue's place first: no partial copy holds the disk's
// room after a failure.
class CopyGuard {
 public:
  CopyGuard(FileTable& files, std::string name)
      : files_(files), name_(std::move(name)) {}
  ~CopyGuard() {
    if (armed_) DropFile(files_, name_);
  }
  CopyGuard(const CopyGuard&) = delete;
  CopyGuard& operator=(const CopyGuard&) = delete;
  void Placed() { armed_ = false; }

 private:
  FileTable& files_;
  std::string name_;
  bool armed_ = true;
};

}  // namespace vorplex
