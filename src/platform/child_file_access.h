// The files a decoding child may open: its image and the files the
// disk-image library reads for itself, for reading, and nothing else.
#pragma once

#include <string>
#include <vector>

namespace vorplex {

// Prepared before the fork: which confinement of files this kernel offers
// and the library's own files; the child only applies it.
class ChildFileAccess {
 public:
  ChildFileAccess();
  // False when the kernel offers no way to limit the files a process opens.
  bool Available() const { return landlock_abi_ > 0; }
  // Limits the calling process to reading the file open as `input_fd` and
  // the library's own files. False when it could not be done.
  bool Apply(int input_fd) const;

 private:
  int landlock_abi_;                        // 0: no Landlock
  std::vector<std::string> library_files_;  // files and folders, as found
};

}  // namespace vorplex
