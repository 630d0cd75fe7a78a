#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/host_errors.h"
#include "platform/base/numbered_error.h"
#include "platform/printer/held_bytes.h"
#include "platform/printer/host_printer_io.h"
#include "platform/printer/host_printer_ports.h"
#include "platform/printer/printer_status.h"

namespace vorplex {
namespace {

constexpr int kUnavailable = 68;

bool IsDevicePath(const std::string& path) { return path.starts_with("/dev/"); }

// A file printer gathers bytes into writes of up to this size; Flush hands
// them over before every wait for a key, and Close at the end of a printout.
constexpr size_t kFileBuffer = size_t{512} * 1024;

class PathPrinterPort : public PrinterPort {
 public:
  PathPrinterPort(std::string path, std::chrono::milliseconds patience)
      : path_(std::move(path)), patience_(patience) {}
  ~PathPrinterPort() override {
    if (fd_ >= 0) ::close(fd_);
  }
  PathPrinterPort(const PathPrinterPort&) = delete;
  PathPrinterPort& operator=(const PathPrinterPort&) = delete;

  // A printer that cannot be opened, for whatever reason, is unavailable
  // (68); a parallel printer may say that it is out of paper or busy.
  void Open() override {
    if (fd_ >= 0) return;
    struct stat info;
    bool exists = ::stat(path_.c_str(), &info) == 0;
    if (!exists && (errno != ENOENT || IsDevicePath(path_))) {
      RaiseError(kUnavailable);
    }
    device_ = exists && S_ISCHR(info.st_mode);
    // Non-blocking only while opening, so that a pipe without a reader
    // fails instead of hanging.
    int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
    if (!device_) flags |= O_APPEND | O_CREAT;
    int fd;
    do {
      fd = ::open(path_.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) RaiseError(OpenErrorNumber(errno));
    fd_ = fd;
    struct stat opened;
    pipe_ = ::fstat(fd_, &opened) != 0 || S_ISFIFO(opened.st_mode) ||
            S_ISSOCK(opened.st_mode);
    // A pipe stays non-blocking, so that a reader that takes nothing is
    // found out.
    if (!pipe_) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file_ = !pipe_ && S_ISREG(opened.st_mode);
    int status = 0;
    has_status_ = device_ && ::ioctl(fd_, LPGETSTATUS, &status) == 0;
  }

  void Write(std::span<const uint8_t> bytes) override {
    if (fd_ < 0) RaiseError(68);
    if (file_) {
      if (held_.size() + bytes.size() > held_.room()) Flush();
      if (bytes.size() > held_.room()) {
        Send(bytes);
        return;
      }
      held_.Add(fd_, bytes);
      if (held_.size() >= held_.room()) Flush();
      return;
    }
    Send(bytes);
  }

  std::span<uint8_t> LendRoom() override {
    if (!file_ || fd_ < 0) return {};
    return held_.FreeRoom();
  }

  void Commit(size_t count) override { held_.Commit(fd_, count); }

  void Flush() override {
    if (held_.empty() || fd_ < 0) return;
    held_.Drain([&](std::span<const uint8_t> bytes) { Send(bytes); });
  }

  void Close() override {
    if (fd_ < 0) return;
    try {
      Flush();
    } catch (...) {
      ::close(fd_);
      fd_ = -1;
      throw;
    }
    int result = ::close(fd_);
    fd_ = -1;
    if (result != 0 && errno != EINTR) {
      RaiseHostError(errno, HostOperation::kPrinter);
    }
  }

 private:
  void Send(std::span<const uint8_t> bytes) {
    // A parallel printer that reports trouble is not written to: the driver
    // would wait for it without end.
    if (int trouble = StatusError(); trouble != 0) RaiseError(trouble);
    int result = pipe_ ? WriteEveryByteToPipe(fd_, bytes, patience_)
                       : WriteEveryByte(fd_, bytes, patience_);
    if (result == 0) return;
    if (result == kRefused) RaiseError(68);
    if (int trouble = StatusError(); trouble != 0) RaiseError(trouble);
    if (device_ && result == ENOSPC) RaiseError(27);
    if (result == EPIPE) RaiseError(25);
    RaiseHostError(result, HostOperation::kPrinter);
  }

  int OpenErrorNumber(int error) const {
    if (device_ && error == ENOSPC) return 27;
    if (device_ && error == EBUSY) return 24;
    return kUnavailable;
  }

  int StatusError() const {
    if (!has_status_) return 0;
    int status = 0;
    if (::ioctl(fd_, LPGETSTATUS, &status) != 0) return 0;
    return PrinterStatusError(status);
  }

  std::string path_;
  std::chrono::milliseconds patience_;
  int fd_ = -1;
  bool device_ = false;
  bool pipe_ = false;  // a named pipe, which can break
  bool file_ = false;  // a plain file: bytes are gathered into larger writes
  HeldBytes held_{kFileBuffer};  // handed over also by an ending signal
  bool has_status_ = false;
};

}  // namespace

std::unique_ptr<PrinterPort> MakePathPrinterPort(
    const std::string& path, std::chrono::milliseconds patience) {
  return std::make_unique<PathPrinterPort>(path, patience);
}

}  // namespace vorplex
