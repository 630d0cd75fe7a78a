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
#include <ctime>
#include <utility>

#include "platform/base/host_errors.h"
#include "platform/base/numbered_error.h"
#include "platform/drives/sha256.h"
#include "platform/drives/short_names.h"

namespace vorplex {
namespace {

// As deep as a FAT medium's folders can go.
constexpr int kMaxFolderDepth = 32;

class OpenFolder {
 public:
  // Opens `name` inside the folder `parent_fd` (or the path `name` when
  // `parent_fd` is AT_FDCWD); `dir()` is null when it cannot be opened.
  OpenFolder(int parent_fd, const std::string& name) {
    int fd = openat(parent_fd, name.c_str(),
                    O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && parent_fd == AT_FDCWD && errno == ELOOP) {
      fd = openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0) {
      error_ = errno;
      return;
    }
    dir_ = fdopendir(fd);
    if (dir_ == nullptr) {
      error_ = errno;
      close(fd);
    }
  }
  ~OpenFolder() {
    if (dir_ != nullptr) closedir(dir_);
  }
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;
  DIR* dir() const { return dir_; }
  int fd() const { return dirfd(dir_); }
  int error() const { return error_; }

 private:
  DIR* dir_ = nullptr;
  int error_ = 0;
};

bool OnFatMedium(int folder_fd) {
  struct statfs info;
  return fstatfs(folder_fd, &info) == 0 && info.f_type == MSDOS_SUPER_MAGIC;
}

// The attributes a mounted FAT medium keeps for a file; 0 when it keeps
// none.
uint32_t FatAttributes(int folder_fd, const char* name) {
  int fd = openat(folder_fd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return 0;
  uint32_t attributes = 0;
  if (ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes) != 0) attributes = 0;
  close(fd);
  return attributes;
}

struct FolderEntry {
  std::string host_name;
  struct stat info;
  uint8_t attributes;
};

// The listed regular files and the folders of one open folder, in the
// order the file system returns them.
struct FolderEntries {
  std::vector<FolderEntry> files;
  std::vector<std::string> folders;
};

// Raises the drive's error number when the folder cannot be read.
FolderEntries ReadEntries(const OpenFolder& folder) {
  bool fat_medium = OnFatMedium(folder.fd());
  FolderEntries entries;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(folder.dir());
    if (entry == nullptr) {
      if (errno != 0) RaiseHostError(errno, HostOperation::kDrive);
      break;
    }
    if (entry->d_name[0] == '.') continue;
    struct stat info;
    if (fstatat(folder.fd(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(info.st_mode)) {
      entries.folders.emplace_back(entry->d_name);
      continue;
    }
    if (fstatat(folder.fd(), entry->d_name, &info, 0) != 0 ||
        !S_ISREG(info.st_mode)) {
      continue;
    }
    uint32_t attributes =
        fat_medium ? FatAttributes(folder.fd(), entry->d_name) : 0;
    if ((attributes & (ATTR_HIDDEN | ATTR_SYS)) != 0) continue;
    if (!fat_medium && (info.st_mode & S_IWUSR) == 0) attributes = ATTR_RO;
    entries.files.push_back(
        FolderEntry{entry->d_name, info, static_cast<uint8_t>(attributes)});
  }
  return entries;
}

// The local time `when` as a FAT directory keeps it, held to the years a
// FAT date can hold.
void SetDosTime(time_t when, FileFacts& file) {
  struct tm local;
  if (localtime_r(&when, &local) == nullptr) return;
  int year = local.tm_year + 1900;
  if (year < 1980) {
    file.dos_date = 1 << 5 | 1;  // 1980-01-01 00:00:00
    return;
  }
  if (year > 2107) year = 2107;
  file.dos_date = static_cast<uint16_t>(
      (year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  file.dos_time = static_cast<uint16_t>(local.tm_hour << 11 |
                                        local.tm_min << 5 | local.tm_sec / 2);
}

FileContent ReadContent(int folder_fd, const std::string& name) {
  FileContent content;
  content.state = FileContent::State::kUnreadable;
  int fd = openat(folder_fd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return content;
  Sha256 hash;
  std::vector<uint8_t> buffer(1 << 16);
  for (;;) {
    ssize_t got = read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    if (got == 0) {
      content.state = FileContent::State::kRead;
      content.sha256 = hash.Finish();
      break;
    }
    hash.Update(std::span(buffer).first(static_cast<size_t>(got)));
  }
  close(fd);
  return content;
}

void ReadFolder(const OpenFolder& folder, const std::string& path, int depth,
                bool contents, DiskFacts& facts) {
  FolderEntries entries = ReadEntries(folder);
  std::vector<std::string> host_names;
  for (const FolderEntry& entry : entries.files) {
    host_names.push_back(entry.host_name);
  }
  std::vector<std::string> names = ShortNames(host_names);
  for (size_t i = 0; i < entries.files.size(); ++i) {
    const FolderEntry& entry = entries.files[i];
    FileFacts file;
    file.name = names[i];
    file.folder = path;
    file.size = static_cast<uint64_t>(entry.info.st_size);
    file.attributes = entry.attributes;
    SetDosTime(entry.info.st_mtime, file);
    if (contents) file.content = ReadContent(folder.fd(), entry.host_name);
    facts.files.push_back(std::move(file));
  }
  if (depth >= kMaxFolderDepth) return;
  std::vector<std::string> folder_names = ShortNames(entries.folders);
  for (size_t i = 0; i < entries.folders.size(); ++i) {
    OpenFolder inner(folder.fd(), entries.folders[i]);
    if (inner.dir() == nullptr) continue;
    try {
      ReadFolder(inner,
                 path.empty() ? folder_names[i] : path + "/" + folder_names[i],
                 depth + 1, contents, facts);
    } catch (const NumberedError&) {
      // a folder that cannot be read to its end gives what it gave
    }
  }
}

}  // namespace

std::vector<std::string> ListFolderFiles(const std::string& folder) {
  OpenFolder open_folder(AT_FDCWD, folder);
  if (open_folder.dir() == nullptr) {
    RaiseHostError(open_folder.error(), HostOperation::kDrive);
  }
  std::vector<std::string> names;
  for (const FolderEntry& entry : ReadEntries(open_folder).files) {
    names.push_back(entry.host_name);
  }
  return ShortNames(names);
}

DiskFacts ReadFolderDisk(const std::string& folder, bool contents) {
  OpenFolder open_folder(AT_FDCWD, folder);
  if (open_folder.dir() == nullptr) {
    RaiseHostError(open_folder.error(), HostOperation::kDrive);
  }
  DiskFacts facts;
  facts.form = "folder";
  facts.source = folder;
  facts.contents_read = contents;
  ReadFolder(open_folder, "", 0, contents, facts);
  return facts;
}

}  // namespace vorplex
