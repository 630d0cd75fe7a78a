#include "platform/drives/msa_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/drives/fat_reader.h"
#include "platform/drives/image_source.h"
#include "support/fixture_files.h"

namespace vorplex {
namespace {

using testing::Fixture;

std::vector<uint8_t> Load(const std::string& name) {
  std::ifstream in(Fixture(name), std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), {}};
}

// The lengths of the stored tracks, in order.
std::vector<size_t> TrackLengths(const std::vector<uint8_t>& msa) {
  std::vector<size_t> lengths;
  for (size_t at = 10; at + 2 <= msa.size();) {
    size_t length = static_cast<size_t>(msa[at] << 8 | msa[at + 1]);
    lengths.push_back(length);
    at += 2 + length;
  }
  return lengths;
}

// Images hmsa made of two diskettes: decoded, each is the raw image it was
// made of (committed without its empty end).
TEST(MsaImage, DecodesWhatHmsaMade) {
  struct Case {
    const char* msa;
    const char* raw;
    size_t size;
  } cases[] = {{"atari.msa", "atari.st", 737280},
               {"atari_noise.msa", "atari_noise.st", 368640}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msa);
    std::optional<std::vector<uint8_t>> image = DecodeMsaImage(Load(c.msa));
    ASSERT_TRUE(image.has_value());
    std::vector<uint8_t> raw = Load(c.raw);
    raw.resize(c.size);
    EXPECT_EQ(*image, raw);
    MemoryImageSource source(*image);
    EXPECT_FALSE(ReadFatRootDirectory(source).empty());
  }
  // The second holds a track as it stands beside run-length coded ones.
  std::vector<size_t> lengths = TrackLengths(Load("atari_noise.msa"));
  EXPECT_NE(std::count(lengths.begin(), lengths.end(), 9 * 512), 0);
  EXPECT_NE(std::count_if(lengths.begin(), lengths.end(),
                          [](size_t n) { return n != 9 * 512; }),
            0);
}

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> bytes;
  for (int value : values) bytes.push_back(static_cast<uint8_t>(value));
  return bytes;
}

// A header of one sector a track, one side, tracks 0 to 0, then `track`.
std::vector<uint8_t> OneTrack(std::initializer_list<int> track) {
  std::vector<uint8_t> bytes = Bytes({0x0E, 0x0F, 0, 1, 0, 0, 0, 0, 0, 0});
  std::vector<uint8_t> rest = Bytes(track);
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

TEST(MsaImage, DecodesARunAndTracksBeforeTheFirst) {
  // 510 bytes 0x41 as one run, then two literal bytes.
  std::optional<std::vector<uint8_t>> one =
      DecodeMsaImage(OneTrack({0, 6, 0xE5, 0x41, 0x01, 0xFE, 0x55, 0xAA}));
  ASSERT_TRUE(one.has_value());
  std::vector<uint8_t> want(512, 0x41);
  want[510] = 0x55;
  want[511] = 0xAA;
  EXPECT_EQ(*one, want);
  // Track 1 alone stored: track 0 is zero bytes.
  std::vector<uint8_t> later =
      Bytes({0x0E, 0x0F, 0, 1, 0, 0, 0, 1, 0, 1, 0, 4, 0xE5, 0x07, 0x02, 0x00});
  std::optional<std::vector<uint8_t>> two = DecodeMsaImage(later);
  ASSERT_TRUE(two.has_value());
  std::vector<uint8_t> expected(1024, 0x07);
  std::fill_n(expected.begin(), 512, 0);
  EXPECT_EQ(*two, expected);
}

TEST(MsaImage, RefusesWhatDoesNotDecodeToWholeTracks) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"nothing", {}},
      {"a header cut short", Bytes({0x0E, 0x0F, 0, 9, 0, 1, 0, 0})},
      {"another mark", Bytes({0x0E, 0x10, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0})},
      {"no sectors", Bytes({0x0E, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
      // Geometries no diskette has, each followed by tracks that would
      // decode.
      {"65 sectors",
       Bytes({0x0E, 0x0F, 0, 65, 0, 0, 0, 0, 0, 0, 0, 4, 0xE5, 0, 0x82, 0})},
      {"three sides",
       Bytes({0x0E, 0x0F, 0, 1, 0,    2, 0, 0, 0, 0, 0,    4, 0xE5, 0,
              2,    0,    0, 4, 0xE5, 0, 2, 0, 0, 4, 0xE5, 0, 2,    0})},
      {"tracks backwards",
       Bytes({0x0E, 0x0F, 0, 1, 0, 0, 0, 3, 0, 2, 0, 4, 0xE5, 0, 2, 0})},
      {"track 90",
       Bytes({0x0E, 0x0F, 0, 1, 0, 0, 0, 90, 0, 90, 0, 4, 0xE5, 0, 2, 0})},
      {"no track", OneTrack({})},
      {"a length cut short", OneTrack({0})},
      {"data cut short", OneTrack({0, 4, 0xE5, 0x41})},
      {"a run mark cut short", OneTrack({0, 3, 0xE5, 0x41, 0x02})},
      {"a run past the track", OneTrack({0, 4, 0xE5, 0x41, 0x02, 0x01})},
      {"a track short of its sectors",
       OneTrack({0, 4, 0xE5, 0x41, 0x01, 0xFF})},
      {"literals past the track",
       OneTrack({0, 5, 0xE5, 0x41, 0x02, 0x00, 0x42})},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(DecodeMsaImage(c.bytes).has_value()) << c.what;
  }
}

// Cut anywhere, the image is refused; changed at random, it decodes to the
// size its header gives or is refused, and never reads outside its bytes.
TEST(MsaImage, SurvivesCutsAndDamage) {
  const std::vector<uint8_t> msa = Load("atari.msa");
  for (size_t length = 0; length < msa.size(); length += 7) {
    std::vector<uint8_t> cut(msa.begin(),
                             msa.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_FALSE(DecodeMsaImage(cut).has_value()) << length;
  }
  std::mt19937 random(20261231);
  std::uniform_int_distribution<size_t> pick(0, msa.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 500; ++round) {
    std::vector<uint8_t> damaged = msa;
    for (int change = 0; change <= round % 6; ++change) {
      damaged[pick(random)] = static_cast<uint8_t>(byte(random));
    }
    std::optional<std::vector<uint8_t>> image = DecodeMsaImage(damaged);
    if (!image) continue;
    const size_t sectors = static_cast<size_t>(damaged[2] << 8 | damaged[3]);
    const size_t sides = static_cast<size_t>(damaged[5]) + 1;
    const size_t tracks = static_cast<size_t>(damaged[8] << 8 | damaged[9]) + 1;
    EXPECT_EQ(image->size(), tracks * sides * sectors * 512) << round;
  }
}

}  // namespace
}  // namespace vorplex
