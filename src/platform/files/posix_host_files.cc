#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <new>
#include <string>
#include <vector>

#include "platform/base/host_errors.h"
#include "platform/base/numbered_error.h"
#include "platform/base/whole_transfer.h"
#include "platform/files/host_files.h"

namespace vorplex {
namespace {

// Makes the last close of a large file in a short-lived process apart, so
// that freeing the file's blocks (and, on a disk mounted to discard them,
// the discard) leaves the program's path, its end included: a thread's close
// would hold up the program's exit. The process is cat, started without
// copying the program's memory, then set to idle priority, with every
// signal blocked, an empty environment and nothing but the file and the
// read end of a pipe; the pipe ends once the program has let go of the file,
// and cat with it, the last to close the file. Every holder that has ended
// is reaped, without waiting, at the next close and when the closer goes.
// Where none can start, the file is closed at once.
class CloserApart {
 public:
  void Close(int fd) {
    Reap();
    struct stat info;
    if (::fstat(fd, &info) != 0 || info.st_size < kClosedApart ||
        !CloseApart(fd)) {
      ::close(fd);
    }
  }
  ~CloserApart() { Reap(); }
  CloserApart() = default;
  CloserApart(const CloserApart&) = delete;
  CloserApart& operator=(const CloserApart&) = delete;

 private:
  // Files smaller than this are freed quicker than a process starts.
  static constexpr off_t kClosedApart = off_t{16} << 20;
  // Where the process holds the file.
  static constexpr int kHeld = 3;

  // `fd` moved above the standard descriptors, which the process is given
  // anew; false where it cannot be.
  static bool AboveStandard(int& fd) {
    if (fd > kHeld) return true;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, kHeld + 1);
    if (moved < 0) return false;
    ::close(fd);
    fd = moved;
    return true;
  }

  bool CloseApart(int& fd) {
    try {
      holders_.reserve(holders_.size() + 1);
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (!AboveStandard(fd)) return false;
    int let_go[2];
    if (::pipe2(let_go, O_CLOEXEC) != 0) return false;
    if (!AboveStandard(let_go[0])) {
      ::close(let_go[0]);
      ::close(let_go[1]);
      return false;
    }
    const pid_t child = SpawnHolder(fd, let_go[0]);
    ::close(let_go[0]);
    if (child < 0) {
      ::close(let_go[1]);
      return false;
    }
    // The program lets go first, so that the process's close is the last.
    ::close(fd);
    ::close(let_go[1]);
    holders_.push_back(child);
    return true;
  }

  // cat reading `let_go` as its input, holding `fd` as kHeld; -1 where it
  // did not start.
  static pid_t SpawnHolder(int fd, int let_go) {
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, let_go, STDIN_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null",
                                       O_WRONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, fd, kHeld);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, kHeld + 1);
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t every_signal;
    ::sigfillset(&every_signal);
    ::posix_spawnattr_setsigmask(&attributes, &every_signal);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    char program[] = "/bin/cat";
    char* arguments[] = {program, nullptr};
    char* no_environment[] = {nullptr};
    pid_t child = -1;
    const int result = ::posix_spawn(&child, program, &actions, &attributes,
                                     arguments, no_environment);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (result != 0) return -1;
    // Idle priority only once it runs on its own: the program waits for
    // its start.
    const struct sched_param no_priority {};
    ::sched_setscheduler(child, SCHED_IDLE, &no_priority);
    return child;
  }

  // Reaps the holders that have ended; one that ended before another is
  // not left behind.
  void Reap() {
    std::erase_if(holders_, [](pid_t holder) {
      return ::waitpid(holder, nullptr, WNOHANG) != 0;
    });
  }

  std::vector<pid_t> holders_;
};

class PosixHostFiles : public HostFiles {
 public:
  explicit PosixHostFiles(std::string folder) : folder_(std::move(folder)) {}

  Handle Open(const std::string& name) override {
    return OpenRegular(name, O_RDWR | O_CREAT);
  }

  Handle OpenForReading(const std::string& name) override {
    return OpenRegular(name, O_RDONLY | O_NONBLOCK);
  }

  Handle Create(const std::string& name) override {
    const std::string path = PathOf(name);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      RaiseHostError(errno, HostOperation::kOpen);
    }
    return OpenRegular(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW);
  }

  void Close(Handle handle) override { ::close(handle); }

  uint64_t Length(Handle handle) override {
    struct stat info;
    if (::fstat(handle, &info) != 0)
      RaiseHostError(errno, HostOperation::kRead);
    return static_cast<uint64_t>(info.st_size);
  }

  size_t ReadAt(Handle handle, uint64_t offset,
                std::span<uint8_t> out) override {
    const Transfer read = ReadWholeAt(handle, out, offset);
    if (read.error != 0) RaiseHostError(read.error, HostOperation::kRead);
    return read.done;
  }

  bool ReadsConcurrently() const override { return true; }

  // The pages are read in at once, so that a read error is seen here and
  // the caller reads through its traps instead.
  std::span<const uint8_t> MapForReading(Handle handle,
                                         uint64_t length) override {
    if (length == 0) return {};
    void* view = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, handle, 0);
    if (view == MAP_FAILED) return {};
    if (::madvise(view, length, MADV_POPULATE_READ) != 0) {
      ::munmap(view, length);
      return {};
    }
    return {static_cast<const uint8_t*>(view), length};
  }

  void Unmap(std::span<const uint8_t> view) override {
    ::munmap(const_cast<uint8_t*>(view.data()), view.size());
  }

  void WriteAt(Handle handle, uint64_t offset,
               std::span<const uint8_t> bytes) override {
    const Transfer written = WriteWholeAt(handle, bytes, offset);
    if (written.error != 0) {
      RaiseHostError(written.error, HostOperation::kWrite);
    }
    if (written.done < bytes.size()) RaiseError(61);
  }

  void Sync(Handle handle) override {
    if (::fsync(handle) != 0) RaiseHostError(errno, HostOperation::kSync);
  }

  void StartWriteback(Handle handle) override {
    ::sync_file_range(handle, 0, 0, SYNC_FILE_RANGE_WRITE);
  }

  bool Exists(const std::string& name) override {
    struct stat info;
    return ::stat(PathOf(name).c_str(), &info) == 0;
  }

  void Remove(const std::string& name) override {
    if (::unlink(PathOf(name).c_str()) != 0) {
      RaiseHostError(errno, HostOperation::kDelete);
    }
  }

  void Rename(const std::string& from, const std::string& to) override {
    // The file replaced is held open across the rename, so that its blocks
    // are freed by the closer apart rather than by the rename.
    const int replaced = ::open(PathOf(to).c_str(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (::rename(PathOf(from).c_str(), PathOf(to).c_str()) != 0) {
      const int error = errno;
      if (replaced >= 0) ::close(replaced);
      RaiseHostError(error, HostOperation::kRename);
    }
    if (replaced >= 0) closer_.Close(replaced);
  }

  void SyncFolder() override {
    int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) RaiseHostError(errno, HostOperation::kSync);
    int result = ::fsync(fd);
    int saved = errno;
    ::close(fd);
    if (result != 0 && saved != EINVAL) {
      RaiseHostError(saved, HostOperation::kSync);
    }
  }

  std::string Folder() const override {
    return folder_.empty() ? "." : folder_;
  }

 private:
  // Opens with `flags`; anything but a regular file is refused with 75.
  Handle OpenRegular(const std::string& name, int flags) {
    int fd;
    do {
      fd = ::open(PathOf(name).c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) RaiseHostError(errno, HostOperation::kOpen);
    struct stat info;
    if (::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) {
      ::close(fd);
      RaiseError(75);
    }
    return fd;
  }

  std::string PathOf(const std::string& name) const {
    return folder_.empty() ? name : folder_ + "/" + name;
  }

  std::string folder_;
  CloserApart closer_;
};

}  // namespace

std::unique_ptr<HostFiles> MakePosixHostFiles(const std::string& folder) {
  return std::make_unique<PosixHostFiles>(folder);
}

}  // namespace vorplex
