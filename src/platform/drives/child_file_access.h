// The files a decoding child may open: its image and the files the
// disk-image library reads for itself, for reading, and nothing else.
#pragma once

#include <string>
#include <vector>

namespace vorplex {

// Whether this process may make a user namespace with a mount namespace in
// it (the stand-in for Landlock).
bool UserNamespacesWork();

// Prepared before the fork: which confinement of files this kernel offers
// and the library's own files; the child only applies it. Landlock where
// the kernel has it, else an empty mount namespace inside a user namespace
// with only the child's own open files and the library's files in it.
class ChildFileAccess {
 public:
  // Without `landlock`, the mount namespace even where Landlock is there.
  explicit ChildFileAccess(bool landlock = true);
  // False when the kernel offers no way to limit the files a process opens.
  bool Available() const { return landlock_abi_ > 0 || namespaces_; }
  // Limits the calling process to reading the file open as `input_fd` and
  // the library's own files. False when it could not be done.
  bool Apply(int input_fd) const;

 private:
  bool ApplyLandlock(int input_fd) const;
  bool ApplyMountNamespace() const;

  int landlock_abi_;                        // 0: no Landlock
  bool namespaces_;                         // user namespaces may be made
  std::vector<std::string> library_files_;  // files and folders, as found
};

}  // namespace vorplex
