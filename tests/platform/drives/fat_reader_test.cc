#include "platform/drives/fat_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/numbered_error.h"
#include "support/param_name.h"

namespace vorplex {
namespace {

std::vector<uint8_t> LoadFixture(const std::string& name) {
  std::ifstream in(std::string(VORPLEX_FIXTURE_DIR) + "/" + name,
                   std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), {}};
}

// An image in memory that fails the test on a read outside it and stops a
// reader that goes on reading far longer than any root directory needs.
class WatchedImage : public ImageSource {
 public:
  explicit WatchedImage(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  void Read(uint64_t offset, std::span<uint8_t> out) override {
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset) {
      ADD_FAILURE() << "read of " << out.size() << " bytes at " << offset
                    << " outside an image of " << bytes_.size();
      RaiseError(57);
    }
    bytes_read_ += out.size();
    if (bytes_read_ > kReadBudget) throw std::runtime_error("reads forever");
    std::copy_n(bytes_.begin() + static_cast<long>(offset), out.size(),
                out.begin());
    ranges.emplace_back(offset, out.size());
  }
  std::vector<std::pair<uint64_t, size_t>> ranges;

 private:
  static constexpr uint64_t kReadBudget = 8 << 20;
  const std::vector<uint8_t>& bytes_;
  uint64_t bytes_read_ = 0;
};

std::vector<std::string> Numbered(const std::string& prefix, int first,
                                  int last, int digits) {
  std::vector<std::string> names;
  for (int n = first; n <= last; ++n) {
    std::string number = std::to_string(n);
    number.insert(0, static_cast<size_t>(digits) - number.size(), '0');
    names.push_back(prefix + number + ".TXT");
  }
  return names;
}

const std::vector<std::string> kStandardListing = {
    "PLAIN.TXT",    "READONLY.TXT", "ARCHIVE.TXT",
    "ALONGF~1.TXT", "README",       "LAST.DAT"};

struct ListingCase {
  const char* image;
  std::vector<std::string> names;
  friend void PrintTo(const ListingCase& c, std::ostream* os) {
    *os << c.image;
  }
};

class FatListing : public ::testing::TestWithParam<ListingCase> {};

TEST_P(FatListing, ListsTheOrdinaryFilesInDiskOrder) {
  std::vector<uint8_t> bytes = LoadFixture(GetParam().image);
  WatchedImage image(bytes);
  EXPECT_EQ(ReadFatRootDirectory(image), GetParam().names);
  // Each piece of the medium is read once, a looping chain included.
  std::set<uint64_t> offsets;
  for (auto [offset, size] : image.ranges) {
    EXPECT_TRUE(offsets.insert(offset).second) << "read twice: " << offset;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, FatListing,
    ::testing::Values(
        ListingCase{"fat12.img", kStandardListing},
        ListingCase{"fat16.img", kStandardListing},
        // Two clusters of root filled to the last slot, file data between.
        ListingCase{"fat32.img", Numbered("FILE", 1, 29, 2)},
        // The chain comes back to the first root cluster.
        ListingCase{"fat32_loop.img", Numbered("FILE", 1, 29, 2)},
        // 224 slots and no end marker; the slot after them is not read.
        ListingCase{"fat12_full_root.img", Numbered("FILE", 1, 224, 3)},
        ListingCase{"fat16_e5.img",
                    {"\xE5LAIN.TXT", "READONLY.TXT", "ARCHIVE.TXT",
                     "ALONGF~1.TXT", "README", "LAST.DAT"}},
        ListingCase{"fat16_twice.img",
                    {"PLAIN.TXT", "READONLY.TXT", "ARCHIVE.TXT", "ALONGF~1.TXT",
                     "README"}},
        ListingCase{"dos1x_160k.img", {"COMMAND.COM", "DISK160K.TXT"}},
        ListingCase{"dos1x_180k.img", {"COMMAND.COM", "DISK180K.TXT"}},
        ListingCase{"dos1x_320k.img", {"COMMAND.COM", "DISK320K.TXT"}},
        ListingCase{"dos1x_360k.img", {"COMMAND.COM", "DISK360K.TXT"}},
        // The sample diskette installed with the program.
        ListingCase{"../../share/sample-diskette.img",
                    {"README.TXT", "AUTOEXEC.BAT", "CONFIG.SYS", "LETTER.DOC",
                     "BUDGET.WK1", "PHONE.LST", "NOTES.TXT", "CHESS.DOC"}}),
    [](const auto& param_info) {
      return testing::ParamName(param_info.param.image);
    });

struct ErrorCase {
  const char* image;
  int error;
  friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.image; }
};

class FatError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(FatError, RaisesTheDriveError) {
  std::vector<uint8_t> bytes = LoadFixture(GetParam().image);
  WatchedImage image(bytes);
  try {
    std::vector<std::string> names = ReadFatRootDirectory(image);
    ADD_FAILURE() << "listed " << names.size() << " names";
  } catch (const NumberedError& error) {
    EXPECT_EQ(error.number(), GetParam().error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    DamagedFixtures, FatError,
    ::testing::Values(
        ErrorCase{"bad_spc_zero.img", 57}, ErrorCase{"bad_spc_three.img", 57},
        ErrorCase{"bad_reserved_zero.img", 57},
        ErrorCase{"bad_reserved_huge.img", 57},
        ErrorCase{"bad_fats_zero.img", 57}, ErrorCase{"bad_fats_three.img", 72},
        ErrorCase{"bad_root_entries_zero.img", 57},
        ErrorCase{"bad_total_zero.img", 57},
        ErrorCase{"bad_fat_size_zero.img", 57},
        ErrorCase{"bad_fat_too_small.img", 57},
        ErrorCase{"bad_truncated.img", 57}, ErrorCase{"bad_tiny.img", 57},
        ErrorCase{"bad_zeros.img", 57}, ErrorCase{"bad_text.img", 57},
        ErrorCase{"fat32_free_link.img", 57},
        ErrorCase{"fat32_link_beyond.img", 57},
        ErrorCase{"fat32_root_cluster_zero.img", 57},
        ErrorCase{"fat32_root_cluster_beyond.img", 57},
        ErrorCase{"fat32_inactive_fat.img", 57},
        ErrorCase{"fat32_version.img", 72},
        ErrorCase{"fat32_too_few_clusters.img", 72}),
    [](const auto& param_info) {
      return testing::ParamName(param_info.param.image);
    });

// The sector-size field: a size no FAT volume can have is a damaged medium,
// a possible one the reader does not take is 72. Only without a possible
// parameter block does a DOS 1.x media byte decide: the 360 KB volume with
// that media byte is read when its sector size is impossible, never when it
// is merely unsupported.
TEST(FatSectorSize, ImpossibleIsDamagedUnsupportedIsAnotherMedium) {
  struct Case {
    const char* image;
    int error;  // 0: listed
  } cases[] = {
      {"bad_bps_zero.img", 57},  {"bad_bps_one.img", 57},
      {"bad_bps_513.img", 57},   {"bad_bps_1000.img", 57},
      {"bad_bps_65535.img", 57}, {"bad_bps_128.img", 72},
      {"bad_bps_256.img", 72},   {"bad_bps_8192.img", 72},
      {"bad_bps_32768.img", 72}, {"fat12_bps_256.img", 72},
      {"fat12_bps_1000.img", 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = LoadFixture(c.image);
    WatchedImage image(bytes);
    int error = 0;
    std::vector<std::string> names;
    try {
      names = ReadFatRootDirectory(image);
    } catch (const NumberedError& raised) {
      error = raised.number();
    }
    EXPECT_EQ(error, c.error) << c.image;
    if (c.error == 0) {
      EXPECT_EQ(names, kStandardListing) << c.image;
    }
  }
}

// Bytes the reader looks at, changed at random: whatever the damage, the
// reader stays inside the image, comes to an end, raises only drive errors
// and never lists a name twice.
class FatMutation : public ::testing::TestWithParam<const char*> {};

TEST_P(FatMutation, SurvivesDamageToWhatItReads) {
  std::vector<uint8_t> bytes = LoadFixture(GetParam());
  WatchedImage clean(bytes);
  ReadFatRootDirectory(clean);
  std::vector<uint64_t> offsets;
  for (auto [offset, size] : clean.ranges) {
    for (size_t i = 0; i < size; ++i) offsets.push_back(offset + i);
  }
  std::mt19937 random(20240101);
  std::uniform_int_distribution<size_t> pick(0, offsets.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::pair<uint64_t, uint8_t>> saved;
    for (int change = 0; change <= round % 4; ++change) {
      uint64_t at = offsets[pick(random)];
      saved.emplace_back(at, bytes[at]);
      bytes[at] = static_cast<uint8_t>(byte(random));
    }
    WatchedImage image(bytes);
    try {
      std::vector<std::string> names = ReadFatRootDirectory(image);
      std::set<std::string> distinct(names.begin(), names.end());
      EXPECT_EQ(distinct.size(), names.size()) << "round " << round;
      for (const std::string& name : names) {
        EXPECT_TRUE(!name.empty() && name.size() <= 12) << name;
      }
    } catch (const NumberedError& error) {
      EXPECT_TRUE(error.number() == 57 || error.number() == 72)
          << "round " << round << ": " << error.number();
    }
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
      bytes[it->first] = it->second;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FatMutation,
                         ::testing::Values("fat12.img", "fat16.img",
                                           "fat32.img", "dos1x_360k.img"),
                         [](const auto& param_info) {
                           return testing::ParamName(param_info.param);
                         });

}  // namespace
}  // namespace vorplex
