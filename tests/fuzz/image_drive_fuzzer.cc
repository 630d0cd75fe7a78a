// Any bytes as the file a drive is mapped to, read the whole way: the plain
// FAT reader, then the decoding child (compressed, archived and sector
// images), then the FAT reader over what the child sends back. The listing
// comes back as short, distinct, printable names or fails with 57 or 72.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/diskette_image_decoder.h"
#include "platform/drive_map.h"
#include "platform/numbered_error.h"

namespace {

// The drive file, made once and rewritten for every input.
int DriveFile() {
  static const int fd = memfd_create("drive", 0);
  if (fd < 0) std::abort();
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = DriveFile();
  if (ftruncate(fd, 0) != 0 ||
      pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
    std::abort();
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  auto drives = vorplex::MakeHostDriveMap(
      path, path, vorplex::DecodeDisketteImage, vorplex::ChildLimits{});
  try {
    std::set<std::string> seen;
    for (const std::string& name : drives->ListRootFiles('A')) {
      if (name.empty() || name.size() > 12) std::abort();
      for (unsigned char c : name) {
        if (c < 0x20) std::abort();
      }
      if (!seen.insert(name).second) std::abort();
    }
  } catch (const vorplex::NumberedError& error) {
    if (error.number() != 57 && error.number() != 72) std::abort();
  }
  return 0;
}
