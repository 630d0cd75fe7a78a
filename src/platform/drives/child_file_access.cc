#include "platform/drives/child_file_access.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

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

// Whether this kernel lets the user make user namespaces.
bool UserNamespacesAllowedBySettings() {
  for (const char* setting : {"/proc/sys/user/max_user_namespaces",
                              "/proc/sys/kernel/unprivileged_userns_clone"}) {
    std::ifstream in(setting);
    int64_t value = 1;
    if (in && !(in >> value)) value = 0;
    if (value <= 0) return false;
  }
  return true;
}

}  // namespace

bool UserNamespacesWork() {
  if (!UserNamespacesAllowedBySettings()) return false;
  // The settings are not all: a process in a chroot, or one a container
  // forbids it, still fails. A child tries it.
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) _exit(unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 ? 0 : 1);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

bool WriteFile(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written =
      write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return written;
}

// `source` bound read-only at `target` below the new root `root`, its
// folders made as needed.
bool BindReadOnly(const std::string& source, const std::string& root,
                  const std::string& target) {
  std::error_code error;
  struct stat info;
  if (stat(source.c_str(), &info) != 0) return false;
  const std::filesystem::path place = root + target;
  std::filesystem::create_directories(
      S_ISDIR(info.st_mode) ? place : place.parent_path(), error);
  if (error) return false;
  if (!S_ISDIR(info.st_mode)) {
    const int fd = open(place.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    close(fd);
  }
  return mount(source.c_str(), place.c_str(), nullptr, MS_BIND | MS_REC,
               nullptr) == 0 &&
         mount(nullptr, place.c_str(), nullptr,
               MS_REMOUNT | MS_BIND | MS_RDONLY | MS_NOSUID | MS_NODEV |
                   MS_NOEXEC,
               nullptr) == 0;
}

}  // namespace

ChildFileAccess::ChildFileAccess(bool landlock)
    : landlock_abi_(landlock ? LandlockAbi() : 0),
      // Only asked where Landlock is missing: the answer costs a fork.
      namespaces_(landlock_abi_ == 0 && UserNamespacesWork()),
      library_files_(LibraryFiles()) {}

bool ChildFileAccess::Apply(int input_fd) const {
  if (landlock_abi_ > 0) return ApplyLandlock(input_fd);
  return namespaces_ && ApplyMountNamespace();
}

// The child's own open files stay reachable by name (the disk-image
// library opens its input so), through its own /proc/self/fd bound in an
// empty root; no other process's files are there.
bool ChildFileAccess::ApplyMountNamespace() const {
  const std::string uid = std::to_string(geteuid());
  const std::string gid = std::to_string(getegid());
  constexpr char kRoot[] = "/tmp";
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
      !WriteFile("/proc/self/setgroups", "deny") ||
      !WriteFile("/proc/self/uid_map", uid + " " + uid + " 1") ||
      !WriteFile("/proc/self/gid_map", gid + " " + gid + " 1") ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("none", kRoot, "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
            "size=64k,mode=0755") != 0 ||
      !BindReadOnly("/proc/self/fd", kRoot, "/proc/self/fd")) {
    return false;
  }
  for (const std::string& path : library_files_) {
    if (!BindReadOnly(path, kRoot, path)) return false;
  }
  return mount(nullptr, kRoot, nullptr,
               MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC,
               nullptr) == 0 &&
         chdir(kRoot) == 0 && chroot(".") == 0 && chdir("/") == 0;
}

bool ChildFileAccess::ApplyLandlock(int input_fd) const {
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
