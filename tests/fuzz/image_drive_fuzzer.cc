// Any bytes as the file a drive is mapped to, read the whole way: the plain
// FAT reader, then the image decoders (compressed, archived and sector
// images) in a confined child, as the decoders' helper starts it (the
// disk-image library crashes on some damaged images), then the FAT reader
// over the reads they send. The listing comes back as short, distinct,
// printable names or fails with 57 or 72.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/base/numbered_error.h"
#include "platform/drives/child_sandbox.h"
#include "platform/drives/decoded_image.h"
#include "platform/drives/decoding_child.h"
#include "platform/drives/diskette_image_decoder.h"
#include "platform/drives/fat_reader.h"
#include "platform/drives/image_source.h"

namespace {

// What the decoders send for the image in `input_fd`, decoded in a confined
// child; raises 57 when it fails.
std::vector<uint8_t> Decoded(int input_fd) {
  const vorplex::ChildConfinement confinement({});
  vorplex::SuccessMark mark;
  mark.fill(0xa5);
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) std::abort();
  const pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) {
    vorplex::RunDecodingChild(input_fd, ends[1], vorplex::DecodeDisketteImage,
                              confinement, mark);
  }
  close(ends[1]);
  std::vector<uint8_t> bytes;
  uint8_t buffer[1 << 16];
  ssize_t got;
  while ((got = read(ends[0], buffer, sizeof buffer)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  close(ends[0]);
  waitpid(child, nullptr, 0);
  if (bytes.size() < mark.size() ||
      !std::equal(mark.begin(), mark.end(), bytes.end() - mark.size())) {
    vorplex::RaiseError(57);
  }
  bytes.resize(bytes.size() - mark.size());
  return bytes;
}

// The listing of the plain image, else of what the decoders make of it.
std::vector<std::string> List(std::span<const uint8_t> input) {
  vorplex::MemoryImageSource plain(input);
  try {
    return vorplex::ReadFatRootDirectory(plain);
  } catch (const vorplex::NumberedError& error) {
    if (error.number() != 57) throw;
  }
  static const int drive = memfd_create("drive", MFD_CLOEXEC);
  if (drive < 0 || ftruncate(drive, 0) != 0 ||
      pwrite(drive, input.data(), input.size(), 0) !=
          static_cast<ssize_t>(input.size())) {
    std::abort();
  }
  const std::vector<uint8_t> sent = Decoded(drive);
  vorplex::DecodedImage decoded(sent, vorplex::kLargestDecodedImage);
  return vorplex::ReadFatRootDirectory(decoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    std::set<std::string> seen;
    for (const std::string& name : List({data, size})) {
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
