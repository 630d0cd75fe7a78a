// The drives A: and B: mapped to paths of this machine: a FAT diskette image
// or block device, read directly, or a folder.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/drive_map.h"
#include "platform/fat_reader.h"
#include "platform/folder_lister.h"
#include "platform/host_errors.h"
#include "platform/image_source.h"
#include "platform/numbered_error.h"

namespace vorplex {
namespace {

[[noreturn]] void RaiseDriveError(int host_errno) {
  RaiseHostError(host_errno, HostOperation::kDrive);
}

// An image file or block device read in small pieces.
class DeviceImageSource : public ImageSource {
 public:
  DeviceImageSource(const std::string& path, bool block_device)
      : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)) {
    // The floppy driver refuses to open a drive without a diskette.
    if (fd_ < 0 && errno == ENXIO && block_device) RaiseError(71);
    if (fd_ < 0) RaiseDriveError(errno);
  }
  ~DeviceImageSource() override { close(fd_); }
  DeviceImageSource(const DeviceImageSource&) = delete;
  DeviceImageSource& operator=(const DeviceImageSource&) = delete;

  // Raises 68 unless the path opened is a regular file or a block device,
  // 71 for a block device without a medium.
  void CheckKind() {
    struct stat info;
    if (fstat(fd_, &info) != 0) RaiseDriveError(errno);
    if (S_ISREG(info.st_mode)) {
      size_ = static_cast<uint64_t>(info.st_size);
      return;
    }
    if (!S_ISBLK(info.st_mode)) RaiseError(68);
    if (ioctl(fd_, BLKGETSIZE64, &size_) != 0) {
      off_t end = lseek(fd_, 0, SEEK_END);
      if (end < 0) RaiseDriveError(errno);
      size_ = static_cast<uint64_t>(end);
    }
    if (size_ == 0) RaiseError(71);
  }

  uint64_t Size() const override { return size_; }

  void Read(uint64_t offset, std::span<uint8_t> out) override {
    size_t done = 0;
    while (done < out.size()) {
      ssize_t got = pread(fd_, out.data() + done, out.size() - done,
                          static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) RaiseDriveError(errno);
      if (got == 0) RaiseError(57);  // the medium is shorter than it said
      done += static_cast<size_t>(got);
    }
  }

 private:
  int fd_;
  uint64_t size_ = 0;
};

class HostDriveMap : public DriveMap {
 public:
  HostDriveMap(std::string drive_a, std::string drive_b)
      : drive_a_(std::move(drive_a)), drive_b_(std::move(drive_b)) {}

  // The mapped path is looked at anew on every call, so a medium put in
  // after a failure is found on the retry.
  std::vector<std::string> ListRootFiles(char drive) override {
    const std::string& path = drive == 'B' ? drive_b_ : drive_a_;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) RaiseDriveError(errno);
    if (S_ISDIR(info.st_mode)) return ListFolderFiles(path);
    if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode)) RaiseError(68);
    DeviceImageSource image(path, S_ISBLK(info.st_mode));
    image.CheckKind();
    return ReadFatRootDirectory(image);
  }

 private:
  std::string drive_a_;
  std::string drive_b_;
};

}  // namespace

std::unique_ptr<DriveMap> MakeHostDriveMap(std::string drive_a,
                                           std::string drive_b) {
  return std::make_unique<HostDriveMap>(std::move(drive_a), std::move(drive_b));
}

}  // namespace vorplex
