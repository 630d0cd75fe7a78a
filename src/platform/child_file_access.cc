#include "platform/child_file_access.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace vorplex {
namespace {

// Every access to files this header knows; the kernel's version may know
// fewer.
constexpr uint64_t kEveryAccess =
    LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE |
    LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR |
    LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
    LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR |
    LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_SOCK |
    LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
    LANDLOCK_ACCESS_FS_MAKE_SYM | LANDLOCK_ACCESS_FS_REFER;

int LandlockAbi() {
  const int64_t abi = syscall(SYS_landlock_create_ruleset, nullptr, 0,
                              LANDLOCK_CREATE_RULESET_VERSION);
  return abi < 0 ? 0 : static_cast<int>(abi);
}

// The disk-image library's tables of formats: the system's, and the
// user's own.
std::vector<std::string> LibraryFiles() {
  std::vector<std::string> files;
  const char* home = std::getenv("HOME");
  for (const std::string& path :
       {std::string("/usr/share/LibDsk"),
        home == nullptr ? std::string() : std::string(home) + "/.libdskrc"}) {
    struct stat info;
    if (!path.empty() && stat(path.c_str(), &info) == 0) files.push_back(path);
  }
  return files;
}

// Allows reading what `fd` is open on (below it, for a folder).
bool AllowReading(int ruleset, int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) return false;
  landlock_path_beneath_attr beneath{};
  beneath.allowed_access = LANDLOCK_ACCESS_FS_READ_FILE;
  if (S_ISDIR(info.st_mode)) {
    beneath.allowed_access |= LANDLOCK_ACCESS_FS_READ_DIR;
  }
  beneath.parent_fd = fd;
  // EBADFD: a memory file, which no path reaches.
  return syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH,
                 &beneath, 0) == 0 ||
         errno == EBADFD;
}

}  // namespace

ChildFileAccess::ChildFileAccess()
    : landlock_abi_(LandlockAbi()), library_files_(LibraryFiles()) {}

bool ChildFileAccess::Apply(int input_fd) const {
  if (landlock_abi_ <= 0) return false;
  landlock_ruleset_attr attributes{};
  // The first version knows nothing of linking or renaming across folders.
  attributes.handled_access_fs = landlock_abi_ >= 2
                                     ? kEveryAccess
                                     : kEveryAccess & ~LANDLOCK_ACCESS_FS_REFER;
  const int ruleset = static_cast<int>(
      syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0));
  if (ruleset < 0) return false;
  bool allowed = true;
  // A pipe is reached by no path and needs no rule.
  struct stat input;
  if (fstat(input_fd, &input) != 0 ||
      (!S_ISFIFO(input.st_mode) && !AllowReading(ruleset, input_fd))) {
    allowed = false;
  }
  for (const std::string& path : library_files_) {
    const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
    // A table that went away since is not read.
    if (fd < 0) continue;
    allowed = allowed && AllowReading(ruleset, fd);
    close(fd);
  }
  allowed = allowed && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
            syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
  close(ruleset);
  return allowed;
}

}  // namespace vorplex
