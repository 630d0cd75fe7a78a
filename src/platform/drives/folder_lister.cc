#include "platform/drives/folder_lister.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/host_errors.h"
#include "platform/drives/short_names.h"

namespace vorplex {
namespace {

class OpenFolder {
 public:
  explicit OpenFolder(const std::string& path) : dir_(opendir(path.c_str())) {
    if (dir_ == nullptr) RaiseHostError(errno, HostOperation::kDrive);
  }
  ~OpenFolder() { closedir(dir_); }
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  DIR* dir() const { return dir_; }
  int fd() const { return dirfd(dir_); }

 private:
  DIR* dir_;
};

bool OnFatMedium(int folder_fd) {
  struct statfs info;
  return fstatfs(folder_fd, &info) == 0 && info.f_type == MSDOS_SUPER_MAGIC;
}

// The hidden and system attributes a mounted FAT medium keeps for a file.
bool HiddenOnFatMedium(int folder_fd, const char* name) {
  int fd = openat(folder_fd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  uint32_t attributes = 0;
  bool hidden = ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes) == 0 &&
                (attributes & (ATTR_HIDDEN | ATTR_SYS)) != 0;
  close(fd);
  return hidden;
}

}  // namespace

std::vector<std::string> ListFolderFiles(const std::string& folder) {
  OpenFolder open_folder(folder);
  bool fat_medium = OnFatMedium(open_folder.fd());
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(open_folder.dir());
    if (entry == nullptr) {
      if (errno != 0) RaiseHostError(errno, HostOperation::kDrive);
      break;
    }
    if (entry->d_name[0] == '.') continue;
    struct stat info;
    if (fstatat(open_folder.fd(), entry->d_name, &info, 0) != 0 ||
        !S_ISREG(info.st_mode)) {
      continue;
    }
    if (fat_medium && HiddenOnFatMedium(open_folder.fd(), entry->d_name)) {
      continue;
    }
    names.emplace_back(entry->d_name);
  }
  return ShortNames(names);
}

}  // namespace vorplex
