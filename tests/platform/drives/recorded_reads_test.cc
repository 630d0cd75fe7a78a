/*
 * Checks that the reads made while listing a FAT image can be recorded, sent through a socket and
 * replayed to the same listing, and that bad records end in error 57. RecordedListing turns an
 * image into recorded bytes, and ErrorOf replays bytes and reduces the outcome to a number. The
 * bad inputs are mostly built from one good recording, so that recording must first replay without
 * an error.
 */
#include "platform/drives/recorded_reads.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/numbered_error.h"
#include "platform/drives/fat_reader.h"

namespace vorplex {
namespace {

// A file that cannot be opened gives an empty vector rather than a failure here, so a missing
// fixture shows only in what the caller does with the bytes.
std::vector<uint8_t> FileBytes(const std::string& name) {
  std::string path = std::string(VORPLEX_FIXTURE_DIR) + "/" + name;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::vector<uint8_t> bytes;
  uint8_t buffer[4096];
  ssize_t got;
  while (fd >= 0 && (got = read(fd, buffer, sizeof buffer)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  if (fd >= 0) close(fd);
  return bytes;
}

// What a RecordingImageSource writes of the listing of `image`, taken as
// one message of a packet socket: what it sends in more than one write is
// cut short.
std::vector<uint8_t> RecordedListing(ImageSource& image) {
  RecordingImageSource recording(image);
  ReadFatRootDirectory(recording);
  // One thread writes and then reads, so the whole message has to fit the socket's buffer. The
  // writing end is closed before recv, which then returns 0 instead of waiting if nothing was
  // sent.
  int ends[2];
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
  EXPECT_TRUE(recording.WriteTo(ends[1]));
  close(ends[1]);
  std::vector<uint8_t> bytes(1 << 20);
  ssize_t got = recv(ends[0], bytes.data(), bytes.size(), 0);
  bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
  close(ends[0]);
  return bytes;
}

// Appends the eight bytes of the number in the machine's own order.
void PutNumber(std::vector<uint8_t>& bytes, uint64_t number) {
  uint8_t raw[sizeof number];
  std::memcpy(raw, &number, sizeof number);
  bytes.insert(bytes.end(), raw, raw + sizeof number);
}

// Returns 0 when nothing was thrown. Construction and listing share the try block, so an error
// from either counts.
int ErrorOf(const std::vector<uint8_t>& bytes, uint64_t max_size) {
  try {
    RecordedImageSource image(bytes, max_size);
    ReadFatRootDirectory(image);
  } catch (const NumberedError& error) {
    return error.number();
  }
  return 0;
}

// Replayed, the recorded reads give the listing the whole image gives,
// for the FAT12, FAT16 and FAT32 fixtures alike.
TEST(RecordedReads, ReplayListsWhatTheImageLists) {
  for (const char* name : {"fat12.img", "fat16.img", "fat32.img",
                           "dos1x_160k.img", "fat12_full_root.img"}) {
    std::vector<uint8_t> whole = FileBytes(name);
    MemoryImageSource image(whole);
    std::vector<uint8_t> recorded = RecordedListing(image);
    EXPECT_LT(recorded.size(), whole.size()) << name;
    RecordedImageSource replay(recorded, whole.size());
    EXPECT_EQ(replay.Size(), whole.size()) << name;
    EXPECT_EQ(ReadFatRootDirectory(replay), ReadFatRootDirectory(image))
        << name;
  }
}

TEST(RecordedReads, MalformedRecordsAndMissingBytesAre57) {
  std::vector<uint8_t> whole = FileBytes("fat12.img");
  MemoryImageSource image(whole);
  const std::vector<uint8_t> good = RecordedListing(image);
  ASSERT_EQ(ErrorOf(good, whole.size()), 0);

  // The good records with one more, bad one after them.
  auto with_record = [&](uint64_t offset, uint64_t length, size_t follow) {
    std::vector<uint8_t> bytes = good;
    PutNumber(bytes, offset);
    PutNumber(bytes, length);
    // The zero bytes added are counted apart from the length the record claims: 100 claimed with
    // 99 following is one byte short.
    bytes.resize(bytes.size() + follow);
    return bytes;
  };
  const uint64_t size = whole.size();
  // The boot sector alone: the root directory was not recorded.
  std::vector<uint8_t> boot_sector_only(good.begin(), good.begin() + 24 + 512);
  // The 24 bytes kept before the boot sector are three numbers of eight: image size, offset and
  // length. In the overflow case 8 + (UINT64_MAX - 4) wraps round to 3, so comparing the plain sum
  // with the image size would let it pass.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    uint64_t max_size;
  } cases[] = {
      {"empty", {}, size},
      {"size cut short", {1, 2, 3}, size},
      {"larger than allowed", good, size - 1},
      {"read beyond the image", with_record(size - 10, 100, 100), size},
      {"read starting beyond the image", with_record(size + 1, 1, 1), size},
      {"read longer than what follows", with_record(0, 100, 99), size},
      {"length that overflows", with_record(8, UINT64_MAX - 4, 16), size},
      {"record cut short", {good.begin(), good.end() - 1}, size},
      {"bytes not recorded", boot_sector_only, size},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf(c.bytes, c.max_size), 57) << c.name;
  }
}

}  // namespace
}  // namespace vorplex
