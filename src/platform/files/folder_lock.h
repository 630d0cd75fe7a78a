// An exclusive lock on the data folder for the whole run, so that two copies
// of the program never work on the same catalogue. The lock is an flock on
// the folder itself: no file is made, and it goes with the process however
// the process ends.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace vorplex {

class FolderLock {
 public:
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Locks `folder`; on failure returns null and puts one plain line into
  // `error`: the folder in use and, when the host tells, by which process.
  static std::unique_ptr<FolderLock> Take(const std::string& folder,
                                          std::string& error);

 private:
  explicit FolderLock(int descriptor) : descriptor_(descriptor) {}
  int descriptor_;
};

// The process holding an flock on the file with this device and inode, as
// the host's lock table lists it; 0 when none is listed.
pid_t FlockHolder(const std::string& lock_table, dev_t device, ino_t inode);

}  // namespace vorplex
