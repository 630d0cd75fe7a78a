// The plain image a decoding child sends back, and the program's checks of
// it: what the child wrote is read back as it was, and anything malformed
// is refused.
#include "platform/drives/decoded_image.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/numbered_error.h"
#include "platform/base/whole_transfer.h"
#include "platform/drives/fat_reader.h"
#include "support/fixture_files.h"

namespace vorplex {
namespace {

using testing::Fixture;

// The whole of the open file `fd`.
std::vector<uint8_t> Contents(int fd) {
  // The seek returns the size to allocate and leaves the position at the end, which does no harm
  // because the read names its own offset, 0.
  std::vector<uint8_t> bytes(static_cast<size_t>(lseek(fd, 0, SEEK_END)));
  EXPECT_EQ(ReadWholeAt(fd, bytes, 0).done, bytes.size());
  return bytes;
}

std::vector<uint8_t> FixtureBytes(const std::string& name) {
  std::vector<uint8_t> bytes;
  FILE* file = fopen(Fixture(name).c_str(), "rb");
  // An int, so that EOF stays distinct from a data byte of 0xFF.
  int c;
  // A file that does not open gives an empty vector instead of a failure here.
  while (file != nullptr && (c = fgetc(file)) != EOF) {
    bytes.push_back(static_cast<uint8_t>(c));
  }
  if (file != nullptr) fclose(file);
  return bytes;
}

// What a child writes of `image`, in its three parts.
std::vector<uint8_t> Written(std::span<const ImageLayer> layers,
                             std::span<const ByteRange> unreadable,
                             std::span<const uint8_t> image) {
  const int output_fd = memfd_create("output", MFD_CLOEXEC);
  // The order is part of the format: the head carries the image's size, so it goes before the
  // image bytes, and the unreadable ranges follow them.
  EXPECT_TRUE(WriteDecodedHead(output_fd, layers, image.size()));
  EXPECT_EQ(WriteWhole(output_fd, image).done, image.size());
  EXPECT_TRUE(WriteDecodedTail(output_fd, unreadable));
  std::vector<uint8_t> bytes = Contents(output_fd);
  close(output_fd);
  return bytes;
}

// Gives 0 when `action` raises nothing. An exception of another type is not caught and fails the
// test.
int ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const NumberedError& error) {
    return error.number();
  }
  return 0;
}

TEST(DecodedImage, IsReadBackAsItWasWrittenSaveItsUnreadableBytes) {
  const std::vector<uint8_t> plain = FixtureBytes("fat12.img");
  MemoryImageSource original(plain);
  const ImageLayer layers[] = {ImageLayer::kGzip, ImageLayer::kImageDisk};
  // A sector of file data, far from the boot sector, FAT and root.
  const ByteRange unreadable[] = {{512 * 600, 512}};
  const std::vector<uint8_t> sent = Written(layers, unreadable, plain);
  // The limit passed is exactly the image's size, so this also shows that an image as large as the
  // limit is accepted.
  DecodedImage decoded(sent, plain.size());
  EXPECT_EQ(decoded.form(), "gzip+ImageDisk");
  EXPECT_EQ(decoded.Size(), plain.size());
  // Both sides go through the same FAT reader, so any difference comes from the image. The
  // unreadable sector does not disturb it, as the directory is read without touching file data.
  EXPECT_EQ(ReadFatRootDirectory(decoded), ReadFatRootDirectory(original));
  std::vector<uint8_t> out(512);
  // Sector 600 covers bytes 307,200 to 307,711. The reads of sectors 599 and 601 end just before
  // it and start just after it, so they must succeed in full.
  for (uint64_t offset : {512 * 599, 512 * 601}) {
    decoded.Read(offset, out);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), plain.begin() + offset));
  }
  // Two-byte reads across each edge of the bad sector: 307,199 with 307,200, then 307,711 with
  // 307,712. One unreadable byte is enough to refuse the whole read.
  for (uint64_t offset : {512 * 600 - 1, 512 * 600 + 511}) {
    EXPECT_EQ(ErrorOf([&] { decoded.Read(offset, std::span(out).first(2)); }),
              57)
        << offset;
  }
  // Starts on the last byte and asks for 512, so 511 of them lie past the end; the read is
  // refused, not shortened.
  EXPECT_EQ(ErrorOf([&] { decoded.Read(plain.size() - 1, out); }), 57);
}

// Appends eight bytes in the machine's own byte order.
void PutNumber(std::vector<uint8_t>& bytes, uint64_t number) {
  const size_t at = bytes.size();
  bytes.resize(at + sizeof number);
  std::memcpy(bytes.data() + at, &number, sizeof number);
}

// Layers and size as the child writes them, then `follow` bytes of the
// image, then the ranges.
std::vector<uint8_t> Framed(const std::vector<uint64_t>& layers, uint64_t size,
                            const std::vector<ByteRange>& ranges,
                            uint64_t follow) {
  std::vector<uint8_t> bytes;
  PutNumber(bytes, layers.size());
  for (uint64_t layer : layers) PutNumber(bytes, layer);
  PutNumber(bytes, size);
  // Adds zero bytes as the image. `follow` is separate from `size` so that a case can send fewer
  // or more bytes than it declares.
  bytes.resize(bytes.size() + follow);
  PutNumber(bytes, ranges.size());
  for (const ByteRange& range : ranges) {
    PutNumber(bytes, range.offset);
    PutNumber(bytes, range.length);
  }
  return bytes;
}

TEST(DecodedImage, MalformedFramingIs57) {
  const uint64_t gzip = static_cast<uint64_t>(ImageLayer::kGzip);
  const uint64_t last = static_cast<uint64_t>(ImageLayer::kJv3);
  const std::vector<uint64_t> one = {gzip};
  // The control: well-formed framing with one range raises nothing, so a 57 below comes from the
  // defect of that case and not from the way Framed builds its bytes.
  ASSERT_EQ(ErrorOf([&] {
              DecodedImage(Framed(one, 100, {{0, 10}}, 100), 100);
            }),
            0);
  constexpr uint64_t kMaxSize = 1 << 16;
  std::vector<ByteRange> too_many_ranges;
  // Runs to the maximum inclusive, which makes one range too many. The ranges are single bytes at
  // 0, 2, 4 and so on, in order and apart, so their number is what is wrong with them.
  for (uint64_t i = 0; i <= kMostUnreadableRanges; ++i) {
    too_many_ranges.push_back({2 * i, 1});
  }
  std::vector<uint8_t> after_ranges = Framed(one, 100, {{0, 10}}, 100);
  after_ranges.push_back(0);
  std::vector<uint8_t> cut_in_layers = Framed(one, 100, {}, 100);
  // Twelve bytes hold the eight-byte layer count and half of the first layer code.
  cut_in_layers.resize(12);
  // Each case breaks one rule. The range at 90 of length 11 ends at 101, one past an image of 100.
  // The overflowing range, 8 plus UINT64_MAX - 4, wraps round to 3, which a check of the plain sum
  // against 100 would accept. The overlapping ranges share byte 19. The oversized image really
  // sends its 65,537 bytes, so it is not refused for being cut short.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"cut short in the layers", cut_in_layers},
      {"no layer", Framed({}, 100, {}, 100)},
      {"layer code 0", Framed({0}, 100, {}, 100)},
      {"layer code past the last", Framed({last + 1}, 100, {}, 100)},
      {"more layers than a decoder takes off",
       Framed(std::vector<uint64_t>(kMostImageLayers + 1, gzip), 100, {}, 100)},
      {"larger than allowed", Framed(one, kMaxSize + 1, {}, kMaxSize + 1)},
      {"bytes cut short", Framed(one, 100, {}, 99)},
      {"bytes past the image", Framed(one, 100, {}, 101)},
      {"bytes after the ranges", after_ranges},
      {"empty range", Framed(one, 100, {{10, 0}}, 100)},
      {"range past the image", Framed(one, 100, {{90, 11}}, 100)},
      {"range that overflows", Framed(one, 100, {{8, UINT64_MAX - 4}}, 100)},
      {"ranges out of order", Framed(one, 100, {{50, 10}, {10, 10}}, 100)},
      {"ranges that overlap", Framed(one, 100, {{10, 10}, {19, 10}}, 100)},
      {"more ranges than allowed",
       Framed(one, kMaxSize, too_many_ranges, kMaxSize)},
  };
  for (const auto& c : cases) {
    // Constructing the image is the whole action, so the framing has to be checked there and not
    // at a later read.
    EXPECT_EQ(ErrorOf([&] { DecodedImage(c.bytes, kMaxSize); }), 57) << c.name;
  }
}

TEST(DecodedImage, FormTextNamesEveryLayerOutermostFirst) {
  const ImageLayer layers[] = {ImageLayer::kXz, ImageLayer::kTar,
                               ImageLayer::kTeleDisk};
  EXPECT_EQ(FormText(layers), "xz+tar+TeleDisk");
  // A single layer is written without a separator.
  EXPECT_EQ(FormText(std::span(layers).first(1)), "xz");
}

}  // namespace
}  // namespace vorplex
