// The drives A: and B: mapped to paths of this machine: a FAT diskette image
// or block device, read directly, an image in another form, decoded in a
// child process, or a folder.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/host_errors.h"
#include "platform/base/numbered_error.h"
#include "platform/drives/decoded_image.h"
#include "platform/drives/decoder_helper.h"
#include "platform/drives/drive_map.h"
#include "platform/drives/fat_layout.h"
#include "platform/drives/fat_reader.h"
#include "platform/drives/folder_lister.h"
#include "platform/drives/image_source.h"
#include "platform/drives/sha256.h"

namespace vorplex {
namespace {

[[noreturn]] void RaiseDriveError(int host_errno) {
  RaiseHostError(host_errno, HostOperation::kDrive);
}

// True when `image` is a FAT volume as it stands, of a geometry the reader
// takes or not.
bool HoldsFatLayout(ImageSource& image) {
  try {
    ReadFatLayout(image);
  } catch (const NumberedError& error) {
    return error.number() != 57;
  }
  return true;
}

// The SHA-256 of the whole image, or nothing when a part of it cannot be
// read.
std::optional<Sha256Digest> ImageDigest(ImageSource& image) {
  Sha256 hash;
  std::vector<uint8_t> piece(1 << 16);
  try {
    for (uint64_t at = 0; at < image.Size(); at += piece.size()) {
      std::span<uint8_t> bytes(
          piece.data(), std::min<uint64_t>(piece.size(), image.Size() - at));
      image.Read(at, bytes);
      hash.Update(bytes);
    }
  } catch (const NumberedError&) {
    return std::nullopt;
  }
  return hash.Finish();
}

// An image file of at most this size is read whole, once, for its listing
// and its facts; a larger one, and a block device, in small pieces.
constexpr uint64_t kLargestWholeRead = uint64_t{16} << 20;

// The facts of the FAT volume `image` holds as it stands.
DiskFacts FatImageFacts(ImageSource& image, std::string form,
                        const std::string& path, bool contents) {
  DiskFacts facts = ReadFatDisk(image, contents);
  facts.form = std::move(form);
  facts.source = path;
  facts.image_size = image.Size();
  if (contents) facts.image_sha256 = ImageDigest(image);
  return facts;
}

// An image file or block device read in small pieces.
class DeviceImageSource : public DescriptorImageSource {
 public:
  DeviceImageSource(const std::string& path, bool block_device)
      : DescriptorImageSource(Open(path, block_device), 0) {}
  ~DeviceImageSource() override { close(fd()); }
  DeviceImageSource(const DeviceImageSource&) = delete;
  DeviceImageSource& operator=(const DeviceImageSource&) = delete;

  // Raises 68 unless the path opened is a regular file or a block device,
  // 71 for a block device without a medium.
  void CheckKind() {
    struct stat info;
    if (fstat(fd(), &info) != 0) RaiseDriveError(errno);
    if (S_ISREG(info.st_mode)) {
      set_size(static_cast<uint64_t>(info.st_size));
      return;
    }
    if (!S_ISBLK(info.st_mode)) RaiseError(68);
    uint64_t size = 0;
    if (ioctl(fd(), BLKGETSIZE64, &size) != 0) {
      off_t end = lseek(fd(), 0, SEEK_END);
      if (end < 0) RaiseDriveError(errno);
      size = static_cast<uint64_t>(end);
    }
    if (size == 0) RaiseError(71);
    set_size(size);
  }

 private:
  static int Open(const std::string& path, bool block_device) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    // The floppy driver refuses to open a drive without a diskette.
    if (fd < 0 && errno == ENXIO && block_device) RaiseError(71);
    if (fd < 0) RaiseDriveError(errno);
    return fd;
  }
};

class HostDriveMap : public DriveMap {
 public:
  // Decodes with the helper and module at `places`.
  HostDriveMap(std::string drive_a, std::string drive_b, DecoderPlaces places,
               const ChildLimits& limits)
      : drive_a_(std::move(drive_a)),
        drive_b_(std::move(drive_b)),
        helper_(std::move(places)),
        limits_(limits) {}

  void MapDrive(char drive, std::string path) override {
    (drive == 'B' ? drive_b_ : drive_a_) = std::move(path);
  }

  DiskFacts ReadDisk(char drive, bool contents) override {
    const std::string& path = drive == 'B' ? drive_b_ : drive_a_;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) RaiseDriveError(errno);
    if (S_ISDIR(info.st_mode)) return ReadFolderDisk(path, contents);
    if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode)) RaiseError(68);
    if (S_ISREG(info.st_mode) && listed_.path == path) {
      Listed listed = std::exchange(listed_, Listed{});
      if (listed.decoded) return DecodedFacts(listed.bytes, path, contents);
      MemoryImageSource held(listed.bytes);
      return FatImageFacts(held, "raw", path, contents);
    }
    DeviceImageSource image(path, S_ISBLK(info.st_mode));
    image.CheckKind();
    if (!S_ISBLK(info.st_mode) && !HoldsFatLayout(image)) {
      ListRootFiles(drive);
      Listed listed = std::exchange(listed_, Listed{});
      if (!listed.decoded) listed.bytes.clear();
      return DecodedFacts(listed.bytes, path, contents);
    }
    return FatImageFacts(image, S_ISBLK(info.st_mode) ? "device" : "raw", path,
                         contents);
  }

  bool HoldsDevice(char drive) override {
    struct stat info;
    return stat((drive == 'B' ? drive_b_ : drive_a_).c_str(), &info) == 0 &&
           S_ISBLK(info.st_mode);
  }

  // The mapped path is looked at anew on every call, so a medium put in
  // after a failure is found on the retry.
  std::vector<std::string> ListRootFiles(char drive) override {
    failure_detail_.clear();
    if (listed_.decoded) received_ = std::move(listed_.bytes);
    listed_ = Listed{};
    try {
      return ListPath(drive == 'B' ? drive_b_ : drive_a_);
    } catch (const NumberedError& error) {
      failure_detail_ = error.detail();
      throw;
    }
  }

  std::string FailureDetail() const override { return failure_detail_; }

 private:
  std::vector<std::string> ListPath(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) RaiseDriveError(errno);
    if (S_ISDIR(info.st_mode)) return ListFolderFiles(path);
    if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode)) RaiseError(68);
    DeviceImageSource image(path, S_ISBLK(info.st_mode));
    image.CheckKind();
    if (S_ISBLK(info.st_mode)) return ReadFatRootDirectory(image);
    std::vector<uint8_t> whole = ReadWholeImage(image);
    try {
      if (whole.empty()) return ReadFatRootDirectory(image);
      MemoryImageSource held(whole);
      std::vector<std::string> names = ReadFatRootDirectory(held);
      listed_ = Listed{path, false, std::move(whole)};
      return names;
    } catch (const NumberedError& error) {
      if (error.number() != 57) throw;
    }
    // Not a FAT volume as it stands: perhaps a compressed, archived or
    // sector image of one, decoded apart from the program, which sends back
    // the whole plain image.
    std::vector<uint8_t> decoded =
        helper_.Decode(image.fd(), limits_, std::move(received_));
    DecodedImage plain(decoded, kLargestDecodedImage);
    std::vector<std::string> names = ReadFatRootDirectory(plain);
    listed_ = Listed{path, true, std::move(decoded)};
    return names;
  }

  // The bytes of an image file no larger than kLargestWholeRead; none for
  // a larger one or one that cannot be read whole, which is read in
  // pieces as a device is.
  static std::vector<uint8_t> ReadWholeImage(DeviceImageSource& image) {
    std::vector<uint8_t> whole;
    if (image.Size() > kLargestWholeRead) return whole;
    whole.resize(image.Size());
    try {
      image.Read(0, whole);
    } catch (const NumberedError&) {
      whole.clear();
    }
    return whole;
  }

  // The facts of an image in another form, from the plain image the
  // decoding child sent back for its listing, whose memory is kept for the
  // next image.
  DiskFacts DecodedFacts(std::vector<uint8_t>& decoded, const std::string& path,
                         bool contents) {
    DecodedImage plain(decoded, kLargestDecodedImage);
    DiskFacts facts = FatImageFacts(plain, plain.form(), path, contents);
    received_ = std::move(decoded);
    return facts;
  }

  std::string drive_a_;
  std::string drive_b_;
  DecoderHelper helper_;
  ChildLimits limits_;
  std::string failure_detail_;
  // What the last listing of an image file read, kept for the facts of
  // the disk, which the scan reads next: the whole image, or the reads the
  // decoding child sent back.
  struct Listed {
    std::string path;
    bool decoded = false;
    std::vector<uint8_t> bytes;
  };
  Listed listed_;
  // The memory of the last output of a decoding child, for the next one.
  std::vector<uint8_t> received_;
};

}  // namespace

std::unique_ptr<DriveMap> MakeHostDriveMap(std::string drive_a,
                                           std::string drive_b) {
  return MakeHostDriveMap(std::move(drive_a), std::move(drive_b),
                          InstalledDecoderPlaces());
}

std::unique_ptr<DriveMap> MakeHostDriveMap(std::string drive_a,
                                           std::string drive_b,
                                           DecoderPlaces places,
                                           const ChildLimits& limits) {
  return std::make_unique<HostDriveMap>(std::move(drive_a), std::move(drive_b),
                                        std::move(places), limits);
}

}  // namespace vorplex
