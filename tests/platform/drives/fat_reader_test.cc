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
#include "platform/drives/sha256.h"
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
        // An Atari ST diskette: no boot signature, a serial of 3 bytes.
        ListingCase{"atari.st", {"README.TXT", "BIG.BIN"}},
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
        ErrorCase{"fat32_too_few_clusters.img", 72},
        // An imager's bad-sector filler where the listing reads.
        ErrorCase{"filler_boot.img", 57}, ErrorCase{"filler_root.img", 57}),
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

// The facts of every file of a tool-made diskette: folders two deep,
// sizes, dates, attributes and the SHA-256 of each file as sha256sum gives
// it.
struct FileCase {
  std::string folder, name;
  uint64_t size;
  uint16_t date, time;
  uint8_t attributes;
  std::string sha256;
};

// DOS date and time of Y-M-D h:m:s.
uint16_t DosDate(int y, int m, int d) {
  return static_cast<uint16_t>((y - 1980) << 9 | m << 5 | d);
}
uint16_t DosTime(int h, int m, int s) {
  return static_cast<uint16_t>(h << 11 | m << 5 | s / 2);
}

const std::string kReadmeSha =
    "06af1c6452186a5706c07afae8230a4ac354466cf4b8722ad44237ec64c5d2d4";

const std::vector<FileCase> kFactsFiles = {
    {"", "README.TXT", 100, DosDate(1991, 3, 15), DosTime(14, 30, 22), 0x20,
     kReadmeSha},
    {"", "EMPTY.DAT", 0, DosDate(1985, 1, 1), DosTime(0, 0, 0), 0x20,
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"", "BIG.BIN", 5000, DosDate(1999, 12, 31), DosTime(23, 59, 58), 0x20,
     "db7f71495cdb8c94159271fdc648a04d933eb9ffa6c20b10c1d296686a70cf54"},
    {"", "HIDDEN.SYS", 10, DosDate(1992, 6, 1), DosTime(8, 0, 0), 0x02,
     "22ca74930bb80ba9072618d14a91344d9c8b9c9a1c8eae635918e967a5f90907"},
    {"", "READONLY.TXT", 20, DosDate(1993, 7, 4), DosTime(12, 0, 0), 0x21, ""},
    {"GAMES", "GAME.EXE", 2048, DosDate(1994, 2, 28), DosTime(9, 15, 0), 0x20,
     "b7ca371551f67ae2be7a4902c74ae188f4ac3693397fc37aa69ea5b0c7ac40a8"},
    {"GAMES/DOOM", "DOOM.WAD", 700, DosDate(1994, 12, 10), DosTime(0, 0, 2),
     0x20, "c10e3022d7f5ba7048640df81f61afeff439e07db16961b61bebe236e3001d57"},
    {"DOCS", "NOTE.TXT", 100, DosDate(1995, 5, 5), DosTime(5, 5, 4), 0x20,
     kReadmeSha},
};

void ExpectFiles(const DiskFacts& facts, const std::vector<FileCase>& files,
                 bool contents) {
  ASSERT_EQ(facts.files.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    const FileFacts& got = facts.files[i];
    const FileCase& want = files[i];
    SCOPED_TRACE(want.folder + "/" + want.name);
    EXPECT_EQ(got.folder, want.folder);
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.size, want.size);
    EXPECT_EQ(got.dos_date, want.date);
    EXPECT_EQ(got.dos_time, want.time);
    EXPECT_EQ(got.attributes, want.attributes);
    if (!contents) {
      EXPECT_EQ(got.content.state, FileContent::State::kNotRead);
    } else if (!want.sha256.empty()) {
      EXPECT_EQ(got.content.state, FileContent::State::kRead);
      EXPECT_EQ(HexText(got.content.sha256), want.sha256);
    }
  }
}

TEST(FatDisk, KnowsEveryFileOfEveryFolder) {
  std::vector<uint8_t> bytes = LoadFixture("facts.img");
  WatchedImage image(bytes);
  DiskFacts facts = ReadFatDisk(image, true);
  ExpectFiles(facts, kFactsFiles, true);
  EXPECT_TRUE(facts.contents_read);
  EXPECT_TRUE(facts.unreadable_sectors.empty());
  ASSERT_TRUE(facts.volume.has_value());
  const VolumeFacts& volume = *facts.volume;
  EXPECT_EQ(volume.label, "COLLECTION");
  EXPECT_EQ(volume.serial, 0x1A2B3C4Du);
  EXPECT_EQ(volume.oem_name, "mkfs.fat");
  EXPECT_EQ(volume.media_byte, 0xFD);
  EXPECT_EQ(volume.fat_type, "FAT12");
  EXPECT_EQ(volume.bytes_per_sector, 512u);
  EXPECT_EQ(volume.sectors_per_cluster, 2u);
  EXPECT_EQ(volume.sectors_per_track, 9u);
  EXPECT_EQ(volume.heads, 2u);
  EXPECT_EQ(volume.total_sectors, 720u);
  EXPECT_EQ(volume.free_bytes, 347136u);  // as mdir counts it
}

TEST(FatDisk, WithoutContentsReadsNoFileData) {
  std::vector<uint8_t> bytes = LoadFixture("facts.img");
  WatchedImage image(bytes);
  DiskFacts facts = ReadFatDisk(image, false);
  ExpectFiles(facts, kFactsFiles, false);
  EXPECT_FALSE(facts.contents_read);
  // Boot sector, FAT, root and the three folders: the data of README.TXT
  // (the first data cluster) is not among them.
  for (auto [offset, size] : image.ranges) {
    EXPECT_FALSE(offset >= 12 * 512 && offset < 14 * 512) << offset;
  }
}

// The root listing of the screens is the root's part of the full listing.
TEST(FatDisk, RootListingIsTheOrdinaryFilesOfTheRoot) {
  for (const char* fixture : {"fat12.img", "fat16.img", "fat32.img",
                              "fat16_twice.img", "dos1x_360k.img"}) {
    std::vector<uint8_t> bytes = LoadFixture(fixture);
    WatchedImage image(bytes);
    std::vector<std::string> ordinary;
    for (const FileFacts& file : ReadFatDisk(image, true).files) {
      if (file.folder.empty() &&
          (file.attributes & (kAttributeHidden | kAttributeSystem)) == 0) {
        ordinary.push_back(file.name);
      }
    }
    WatchedImage again(bytes);
    EXPECT_EQ(ordinary, ReadFatRootDirectory(again)) << fixture;
  }
}

// The imager's filler: in the boot sector, the FAT or the root directory
// the medium is unreadable (57); in a folder below the root or in a file's
// data the sectors are kept and the reading goes on.
TEST(FatDisk, FillerInTheDirectoryOrFatIsUnreadable) {
  for (const char* fixture :
       {"filler_boot.img", "filler_root.img", "filler_fat.img"}) {
    std::vector<uint8_t> bytes = LoadFixture(fixture);
    WatchedImage image(bytes);
    int error = 0;
    try {
      ReadFatDisk(image, false);
    } catch (const NumberedError& raised) {
      error = raised.number();
    }
    EXPECT_EQ(error, 57) << fixture;
  }
}

TEST(FatDisk, FillerInFileDataIsKeptAndTheReadingGoesOn) {
  std::vector<uint8_t> bytes = LoadFixture("filler_data.img");
  WatchedImage image(bytes);
  DiskFacts facts = ReadFatDisk(image, true);
  ASSERT_EQ(facts.files.size(), kFactsFiles.size());
  // BIG.BIN fills clusters 3 to 7; its third sector is sector 16.
  EXPECT_EQ(facts.files[2].name, "BIG.BIN");
  EXPECT_EQ(facts.files[2].content.state, FileContent::State::kUnreadable);
  EXPECT_EQ(facts.files[2].content.unreadable_sectors,
            std::vector<uint64_t>{16});
  EXPECT_EQ(facts.unreadable_sectors, std::vector<uint64_t>{16});
  std::vector<FileCase> others = kFactsFiles;
  others[2].sha256.clear();
  ExpectFiles(facts, others, true);
}

TEST(FatDisk, FillerInAFolderLosesThatFolderOnly) {
  std::vector<uint8_t> bytes = LoadFixture("filler_folder.img");
  WatchedImage image(bytes);
  DiskFacts facts = ReadFatDisk(image, true);
  std::vector<FileCase> left = kFactsFiles;
  left.erase(left.begin() + 5, left.begin() + 7);  // GAMES and GAMES/DOOM
  ExpectFiles(facts, left, true);
  EXPECT_EQ(facts.unreadable_sectors.size(), 1u);
}

// A FAT12 entry of the FAT at `fat` set to `value`.
void SetFat12Entry(std::vector<uint8_t>& bytes, size_t fat, uint32_t cluster,
                   uint32_t value) {
  const size_t at = fat + cluster * 3 / 2;
  if (cluster % 2 == 0) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>((bytes[at + 1] & 0xF0) | value >> 8);
  } else {
    bytes[at] = static_cast<uint8_t>((bytes[at] & 0x0F) | (value & 0x0F) << 4);
    bytes[at + 1] = static_cast<uint8_t>(value >> 4);
  }
}

// Every slot of the root names the same chain through the whole volume, as
// files of the largest size or as folders: each cluster is read once at
// most, so the listing ends after one pass over the volume, not one a slot.
TEST(FatDisk, ChainsThatCrossAreReadOnce) {
  for (uint8_t attributes : {uint8_t{0x20}, uint8_t{0x10}}) {
    std::vector<uint8_t> bytes = LoadFixture("facts.img");
    const size_t fat = 512, root = 5 * 512, data = 12 * 512, clusters = 354;
    // The volume whole, its data all deleted slots: no folder ends early.
    bytes.resize(data);
    bytes.resize(368640, 0xE5);
    for (uint32_t cluster = 2; cluster < clusters + 1; ++cluster) {
      SetFat12Entry(bytes, fat, cluster, cluster + 1);
    }
    SetFat12Entry(bytes, fat, clusters + 1, 0xFFF);
    for (size_t slot = 0; slot < 112; ++slot) {
      uint8_t* entry = bytes.data() + root + slot * 32;
      std::string name = "F" + std::to_string(1000 + slot).substr(1);
      name.resize(8, ' ');
      std::copy(name.begin(), name.end(), entry);
      std::copy_n("BIN", 3, entry + 8);
      entry[11] = attributes;
      entry[26] = 2;  // first cluster
      entry[27] = 0;
      std::fill_n(entry + 28, 4, uint8_t{0x7F});  // size
    }
    WatchedImage image(bytes);
    DiskFacts facts = ReadFatDisk(image, true);
    if (attributes == 0x20) {
      ASSERT_EQ(facts.files.size(), 112u);
      for (const FileFacts& file : facts.files) {
        EXPECT_EQ(file.content.state, FileContent::State::kUnreadable);
      }
    }
  }
}

// A FAT that the image does not hold ends the full listing at once: nothing
// but the boot sector is read, and nothing is sized by its clusters.
TEST(FatDisk, AFatBeyondTheImageEndsTheListingAtOnce) {
  std::vector<uint8_t> bytes = LoadFixture("fat32.img");
  bytes.resize(8192);
  WatchedImage image(bytes);
  int error = 0;
  try {
    ReadFatDisk(image, true);
  } catch (const NumberedError& raised) {
    error = raised.number();
  }
  EXPECT_EQ(error, 57);
  EXPECT_EQ(image.ranges, (std::vector<std::pair<uint64_t, size_t>>{{0, 512}}));
}

// Damage to the bytes the full listing reads: it stays inside the image,
// comes to an end and raises only drive errors.
TEST(FatDisk, SurvivesDamageToWhatItReads) {
  for (const char* fixture : {"facts.img", "fat32.img"}) {
    std::vector<uint8_t> bytes = LoadFixture(fixture);
    WatchedImage clean(bytes);
    ReadFatDisk(clean, true);
    std::vector<uint64_t> offsets;
    for (auto [offset, size] : clean.ranges) {
      for (size_t i = 0; i < size; ++i) offsets.push_back(offset + i);
    }
    std::mt19937 random(20261231);
    std::uniform_int_distribution<size_t> pick(0, offsets.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 300; ++round) {
      std::vector<std::pair<uint64_t, uint8_t>> saved;
      for (int change = 0; change <= round % 8; ++change) {
        uint64_t at = offsets[pick(random)];
        saved.emplace_back(at, bytes[at]);
        bytes[at] = static_cast<uint8_t>(byte(random));
      }
      WatchedImage image(bytes);
      try {
        DiskFacts facts = ReadFatDisk(image, true);
        for (const FileFacts& file : facts.files) {
          EXPECT_TRUE(!file.name.empty() && file.name.size() <= 12);
        }
      } catch (const NumberedError& error) {
        EXPECT_TRUE(error.number() == 57 || error.number() == 72)
            << fixture << " round " << round << ": " << error.number();
      }
      for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
        bytes[it->first] = it->second;
      }
    }
  }
}

}  // namespace
}  // namespace vorplex
