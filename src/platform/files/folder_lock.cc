/*
 * Takes an flock on a folder without waiting and keeps it for as long as the FolderLock holds the
 * descriptor open. When the lock is refused, Take looks up the folder's device and inode in
 * /proc/locks through FlockHolder, to name the process in its message.
 */
#include "platform/files/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vorplex {
namespace {

// Gives empty text for a file that cannot be opened; FlockHolder then finds no holder and the
// message goes without a process.
std::string ReadAll(const char* path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

FolderLock::~FolderLock() { ::close(descriptor_); }

std::unique_ptr<FolderLock> FolderLock::Take(const std::string& folder,
                                             std::string& error) {
  // Close-on-exec matters here: a program started from this one would otherwise inherit the
  // descriptor and keep the folder locked after this process has ended.
  const int descriptor =
      ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) {
    error =
        "cannot open the data folder " + folder + ": " + std::strerror(errno);
    return nullptr;
  }
  if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
    return std::unique_ptr<FolderLock>(new FolderLock(descriptor));
  }
  // Saved at once, because the calls below may change errno before it is examined.
  const int lock_errno = errno;
  struct stat status {};
  const pid_t holder =
      ::fstat(descriptor, &status) == 0
          ? FlockHolder(ReadAll("/proc/locks"), status.st_dev, status.st_ino)
          : 0;
  ::close(descriptor);
  if (lock_errno != EWOULDBLOCK) {
    error = "cannot lock the data folder " + folder + ": " +
            std::strerror(lock_errno);
  } else {
    error = "the data folder " + folder + " is in use by another copy";
    if (holder > 0) error += " (process " + std::to_string(holder) + ")";
  }
  return nullptr;
}

// Lines read "1: FLOCK  ADVISORY  WRITE 4711 08:01:1234 0 EOF", the device
// as major:minor in hexadecimal and the inode in decimal.
pid_t FlockHolder(const std::string& lock_table, dev_t device, ino_t inode) {
  std::istringstream lines(lock_table);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string number, kind, mode, access, file;
    pid_t process = 0;
    words >> number >> kind;
    if (kind == "->") continue;  // a process waiting, not holding
    words >> mode >> access >> process >> file;
    // `words` has failed when a line ends early or has no number where the process belongs.
    if (kind != "FLOCK" || !words) continue;
    // Major and minor may be printed with leading zeros.
    unsigned int file_major = 0, file_minor = 0;
    uint64_t file_inode = 0;
    if (std::sscanf(file.c_str(), "%x:%x:%" SCNu64, &file_major, &file_minor,
                    &file_inode) == 3 &&
        file_major == major(device) && file_minor == minor(device) &&
        file_inode == inode) {
      return process;
    }
  }
  return 0;
}

}  // namespace vorplex
