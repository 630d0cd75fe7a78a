/*
 * Checks what a host drive map reports for a path, which may be a folder, an image file or nothing
 * usable. Each test builds its paths in a temporary folder or takes fixture images, gives them to
 * MakeHostDriveMap as drives A and B, and then asks by letter for a root listing or for the facts
 * of the whole disk. Failures are compared by number: 68, 57 or 72, depending on what is at the
 * path. Decoded images are checked against the facts read from their plain counterparts, so the
 * two ways of reading must agree.
 */
#include "platform/drives/drive_map.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/numbered_error.h"
#include "platform/drives/sha256.h"
#include "support/fixture_files.h"
#include "support/test_program.h"

namespace vorplex {
namespace {

using testing::ErrorOf;
using testing::Fixture;

using testing::TempFolder;

// Writes the single byte "x"; the size and SHA-256 expected of GAME.EXE further down depend on
// that.
void MakeFile(const std::string& path) { std::ofstream(path) << "x"; }

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FolderDrive, ListsRegularVisibleFilesUnderShortNames) {
  TempFolder folder;
  for (const char* name : {"PLAIN.TXT", "readme", ".hidden",
                           "A long file name.txt", "Another long name.txt"}) {
    MakeFile(folder.PathOf(name));
  }
  // The folder must be missing from the listing, and so must the file inside it, since the listing
  // covers the root alone.
  ASSERT_EQ(mkdir(folder.PathOf("SUBDIR").c_str(), 0755), 0);
  MakeFile(folder.PathOf("SUBDIR/INNER.TXT"));
  // Opening a pipe that has no writer blocks, so a listing that opened it to look inside would
  // hang.
  ASSERT_EQ(mkfifo(folder.PathOf("PIPE").c_str(), 0644), 0);
  // Links are judged by their target: this one leads to a regular file and is listed, while those
  // to a folder and to nothing are left out.
  ASSERT_EQ(symlink("PLAIN.TXT", folder.PathOf("LINK.TXT").c_str()), 0);
  ASSERT_EQ(symlink("SUBDIR", folder.PathOf("DIRLINK").c_str()), 0);
  ASSERT_EQ(symlink("MISSING", folder.PathOf("DANGLING").c_str()), 0);

  auto drives = MakeHostDriveMap(folder.path(), "");
  // The two long names share a stem; which gets ~1 follows the order of
  // the folder, so the listing is compared as a set.
  EXPECT_EQ(Sorted(drives->ListRootFiles('A')),
            Sorted({"PLAIN.TXT", "README", "ALONGF~1.TXT", "ANOTHE~1.TXT",
                    "LINK.TXT"}));
}

TEST(FolderDrive, EmptyFolderListsNothing) {
  TempFolder folder;
  auto drives = MakeHostDriveMap(folder.path(), folder.path());
  EXPECT_TRUE(drives->ListRootFiles('B').empty());
}

TEST(HostDrive, EachLetterReadsItsOwnPath) {
  TempFolder folder;
  // The two images hold differently named text files, so letters that were swapped or shared would
  // show in the listings.
  auto drives =
      MakeHostDriveMap(Fixture("dos1x_160k.img"), Fixture("dos1x_360k.img"));
  EXPECT_EQ(drives->ListRootFiles('A'),
            (std::vector<std::string>{"COMMAND.COM", "DISK160K.TXT"}));
  EXPECT_EQ(drives->ListRootFiles('B'),
            (std::vector<std::string>{"COMMAND.COM", "DISK360K.TXT"}));
}

TEST(HostDrive, ReadsAnImageFile) {
  auto drives = MakeHostDriveMap(Fixture("fat12.img"), "");
  // Compared unsorted, unlike the folder listing: the names of an image are expected in a fixed
  // order.
  EXPECT_EQ(
      drives->ListRootFiles('A'),
      (std::vector<std::string>{"PLAIN.TXT", "READONLY.TXT", "ARCHIVE.TXT",
                                "ALONGF~1.TXT", "README", "LAST.DAT"}));
}

TEST(HostDrive, ErrorsByWhatThePathIs) {
  TempFolder folder;
  MakeFile(folder.PathOf("PLAIN.TXT"));
  // Opening the stream without writing leaves a file of zero bytes.
  std::ofstream(folder.PathOf("EMPTY.IMG"));
  struct Case {
    std::string path;
    int error;
  };
  // A path below a regular file fails differently in the system than a missing one, yet both are
  // 68. A regular file that is empty or holds one byte does exist, so it is 57 instead.
  const Case cases[] = {
      {folder.PathOf("MISSING"), 68},
      {folder.PathOf("PLAIN.TXT/INSIDE"), 68},
      {"", 68},
      {"/dev/null", 68},  // neither an image, a block device nor a folder
      {folder.PathOf("EMPTY.IMG"), 57},
      {folder.PathOf("PLAIN.TXT"), 57},
      {Fixture("bad_bps_256.img"), 72},
  };
  for (const Case& c : cases) {
    auto drives = MakeHostDriveMap(c.path, c.path);
    EXPECT_EQ(ErrorOf(*drives, 'A'), c.error) << c.path;
  }
}

// The path is looked at on every listing, so a medium put in after a
// failure is read on the retry.
TEST(HostDrive, FindsTheMediumOnceItIsThere) {
  TempFolder folder;
  std::string path = folder.PathOf("DRIVE");
  // Made once, before anything exists at the path, and kept through all the changes below.
  auto drives = MakeHostDriveMap(path, "");
  EXPECT_EQ(ErrorOf(*drives, 'A'), 68);
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  MakeFile(path + "/GAME.EXE");
  EXPECT_EQ(drives->ListRootFiles('A'), std::vector<std::string>{"GAME.EXE"});
  ASSERT_EQ(unlink((path + "/GAME.EXE").c_str()), 0);
  ASSERT_EQ(rmdir(path.c_str()), 0);
  // The folder gives way to a link to an image at the same path, so the drive must work out again
  // what kind of medium it has, and follow the link.
  ASSERT_EQ(symlink(Fixture("dos1x_180k.img").c_str(), path.c_str()), 0);
  EXPECT_EQ(drives->ListRootFiles('A'),
            (std::vector<std::string>{"COMMAND.COM", "DISK180K.TXT"}));
}

// The local time of Y-M-D h:m:s as a file's modification time.
void SetModified(const std::string& path, int y, int mo, int d, int h, int mi,
                 int s) {
  // struct tm counts years from 1900 and months from 0, hence the subtractions below.
  struct tm local = {};
  local.tm_year = y - 1900;
  local.tm_mon = mo - 1;
  local.tm_mday = d;
  local.tm_hour = h;
  local.tm_min = mi;
  local.tm_sec = s;
  // A negative value has mktime work out whether daylight saving time applied on that date, so the
  // hour is kept as local time.
  local.tm_isdst = -1;
  // utimensat takes the access time first and the modification time second; both are set alike.
  struct timespec times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
  // ASSERT_EQ returns from this function alone, not from the test that called it, and needs a
  // function returning void.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::vector<std::string> PathsOf(const DiskFacts& facts) {
  std::vector<std::string> paths;
  for (const FileFacts& file : facts.files) {
    // A file in the root has an empty folder, and gets no leading slash.
    paths.push_back(file.folder.empty() ? file.name
                                        : file.folder + "/" + file.name);
  }
  return paths;
}

TEST(FolderDisk, KnowsEachFileOfEachFolder) {
  TempFolder folder;
  MakeFile(folder.PathOf("GAME.EXE"));
  // The odd second is deliberate: DOS times count in steps of two seconds, so second 1 must come
  // out as 0.
  SetModified(folder.PathOf("GAME.EXE"), 1994, 2, 28, 9, 15, 1);
  MakeFile(folder.PathOf("Locked.txt"));
  // Without write permission the file should appear with the DOS read-only attribute, 0x01.
  ASSERT_EQ(chmod(folder.PathOf("Locked.txt").c_str(), 0444), 0);
  MakeFile(folder.PathOf(".hidden"));
  ASSERT_EQ(mkdir(folder.PathOf("Sub folder").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(folder.PathOf("Sub folder/DEEP").c_str(), 0755), 0);
  std::ofstream(folder.PathOf("Sub folder/DEEP/DATA.BIN")) << "0123456789";
  // A link to a folder is not followed: here it would loop.
  ASSERT_EQ(symlink("..", folder.PathOf("Sub folder/UP").c_str()), 0);

  DiskFacts facts = MakeHostDriveMap(folder.path(), "")->ReadDisk('A', true);
  EXPECT_EQ(facts.form, "folder");
  EXPECT_FALSE(facts.volume.has_value());
  std::vector<std::string> paths = PathsOf(facts);
  // Three files remain: the hidden one is left out, and the link adds no further paths.
  ASSERT_EQ(paths.size(), 3u);
  // The order of the two root files depends on the folder, so they are sorted before comparing.
  // The file from the subfolder must come after both.
  EXPECT_EQ(Sorted({paths[0], paths[1]}), Sorted({"GAME.EXE", "LOCKED.TXT"}));
  EXPECT_EQ(paths[2], "SUBFOL~1/DEEP/DATA.BIN");
  for (const FileFacts& file : facts.files) {
    SCOPED_TRACE(file.name);
    EXPECT_EQ(file.content.state, FileContent::State::kRead);
    if (file.name == "GAME.EXE") {
      // A DOS date keeps the years since 1980 from bit 9 up, the month from bit 5 and the day
      // below: 14 << 9 | 2 << 5 | 28 is 7260. The time keeps hours from bit 11, minutes from bit 5
      // and half the seconds below: 9 << 11 | 15 << 5 | 0 is 18912.
      EXPECT_EQ(file.dos_date, (1994 - 1980) << 9 | 2 << 5 | 28);
      EXPECT_EQ(file.dos_time, 9 << 11 | 15 << 5 | 0);
      EXPECT_EQ(file.size, 1u);
      // The SHA-256 of the one byte "x" that MakeFile wrote.
      EXPECT_EQ(
          HexText(file.content.sha256),
          "2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881");
    }
    if (file.name == "LOCKED.TXT") {
      EXPECT_EQ(file.attributes, 0x01);
    }
    if (file.name == "DATA.BIN") {
      EXPECT_EQ(file.size, 10u);
    }
  }
}

TEST(HostDisk, AnImageIsKnownWholeWithItsContents) {
  auto drives = MakeHostDriveMap(Fixture("facts.img"), "");
  DiskFacts facts = drives->ReadDisk('A', true);
  EXPECT_EQ(facts.form, "raw");
  EXPECT_EQ(facts.source, Fixture("facts.img"));
  EXPECT_EQ(facts.image_size, 20992u);
  ASSERT_TRUE(facts.image_sha256.has_value());
  EXPECT_EQ(HexText(*facts.image_sha256),
            "8df3e2a1ead2ae9ef6995ebbea43788fc50a2210ac92391b758d256c6279b5cc");
  EXPECT_EQ(facts.files.size(), 8u);
  ASSERT_TRUE(facts.volume.has_value());
  EXPECT_EQ(facts.volume->label, "COLLECTION");

  // Asked of the same map after a full read: the hash from that read must not reappear, though the
  // directory still gives all eight files.
  DiskFacts directory_only = drives->ReadDisk('A', false);
  EXPECT_FALSE(directory_only.contents_read);
  EXPECT_FALSE(directory_only.image_sha256.has_value());
  EXPECT_EQ(directory_only.files.size(), 8u);
}

// Each file's size, date, attributes and SHA-256, one line a file.
std::string FilesText(const DiskFacts& facts) {
  std::string text;
  // Files are written in the order the facts hold them, so comparing two texts compares the order
  // as well. Contents that were not read get a text of their own, which cannot match a hash.
  for (const FileFacts& file : facts.files) {
    text += file.folder + "/" + file.name + " " + std::to_string(file.size) +
            " " + std::to_string(file.dos_date) + " " +
            std::to_string(file.dos_time) + " " +
            std::to_string(file.attributes) + " " +
            (file.content.state == FileContent::State::kRead
                 ? HexText(file.content.sha256)
                 : "not read") +
            "\n";
  }
  return text;
}

// An image in another form is known as its plain image is, whether the
// listing was read just before (as a scan does) or not, by the layers that
// were taken off it, outermost first.
TEST(HostDisk, ADecodedImageIsKnownAsItsPlainImageIs) {
  struct Case {
    const char* decoded;
    const char* plain;
    const char* form;
    // The size of the plain image, where the fixture is committed without
    // its empty end.
    uint64_t plain_size = 0;
  } cases[] = {{"fat12.img.gz", "fat12.img", "gzip"},
               {"fat12.img.xz", "fat12.img", "xz"},
               {"fat12.zip", "fat12.img", "zip"},
               {"fat12.7z", "fat12.img", "7z"},
               {"fat12.tar.xz", "fat12.img", "xz+tar"},
               {"fat12.imd", "fat12.img", "ImageDisk"},
               {"fat12.td0", "fat12.img", "TeleDisk"},
               {"fat12.cqm", "fat12.img", "CopyQM"},
               {"fat12.imd.gz", "fat12.img", "gzip+ImageDisk"},
               {"fat12.imd.zip", "fat12.img", "zip+ImageDisk"},
               {"atari.msa", "atari.st", "MSA", 737280}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decoded);
    TempFolder folder;
    std::string plain_path = Fixture(c.plain);
    // The committed file lacks its empty end, so a copy is grown to the full size with zero bytes;
    // the fixture itself stays as it is. For atari.st that makes 737,280 bytes, without which
    // neither size nor hash could match.
    if (c.plain_size != 0) {
      plain_path = folder.PathOf(c.plain);
      std::filesystem::copy_file(Fixture(c.plain), plain_path);
      std::filesystem::resize_file(plain_path, c.plain_size);
    }
    const DiskFacts plain =
        MakeHostDriveMap(plain_path, "")->ReadDisk('A', true);
    ASSERT_TRUE(plain.image_sha256.has_value());
    auto drives = MakeHostDriveMap(Fixture(c.decoded), "");
    // Both passes share one map, so the pass without a listing has to come first; afterwards the
    // map has been listed and cannot show that case.
    for (bool listed_before : {false, true}) {
      if (listed_before) drives->ListRootFiles('A');
      const DiskFacts facts = drives->ReadDisk('A', true);
      EXPECT_EQ(facts.form, c.form);
      EXPECT_EQ(facts.image_size, plain.image_size);
      // Hashes are compared between the decoded and the plain image, so the compressed file's own
      // bytes must not be what was hashed.
      EXPECT_EQ(facts.image_sha256, plain.image_sha256);
      EXPECT_TRUE(facts.contents_read);
      EXPECT_EQ(FilesText(facts), FilesText(plain));
      ASSERT_TRUE(facts.volume.has_value());
      EXPECT_EQ(facts.volume->label, plain.volume->label);
    }
  }
}

TEST(HostDisk, ErrorsAsTheListingRaisesThem) {
  struct Case {
    std::string path;
    int error;
  } cases[] = {
      {Fixture("missing.img"), 68},
      {Fixture("filler_root.img"), 57},
      {Fixture("filler_fat.img"), 57},
      {Fixture("bad_bps_256.img"), 72},
  };
  for (const Case& c : cases) {
    // Stays 0 if nothing is raised, which matches none of the expected numbers, so a missing error
    // fails the case.
    int error = 0;
    try {
      MakeHostDriveMap(c.path, "")->ReadDisk('A', true);
    } catch (const NumberedError& raised) {
      error = raised.number();
    }
    EXPECT_EQ(error, c.error) << c.path;
  }
}

}  // namespace
}  // namespace vorplex
