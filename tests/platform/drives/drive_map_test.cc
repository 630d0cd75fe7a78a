#include "platform/drives/drive_map.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/numbered_error.h"
#include "support/fixture_files.h"
#include "support/test_program.h"

namespace vorplex {
namespace {

using testing::ErrorOf;
using testing::Fixture;

using testing::TempFolder;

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
  ASSERT_EQ(mkdir(folder.PathOf("SUBDIR").c_str(), 0755), 0);
  MakeFile(folder.PathOf("SUBDIR/INNER.TXT"));
  ASSERT_EQ(mkfifo(folder.PathOf("PIPE").c_str(), 0644), 0);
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
  auto drives =
      MakeHostDriveMap(Fixture("dos1x_160k.img"), Fixture("dos1x_360k.img"));
  EXPECT_EQ(drives->ListRootFiles('A'),
            (std::vector<std::string>{"COMMAND.COM", "DISK160K.TXT"}));
  EXPECT_EQ(drives->ListRootFiles('B'),
            (std::vector<std::string>{"COMMAND.COM", "DISK360K.TXT"}));
}

TEST(HostDrive, ReadsAnImageFile) {
  auto drives = MakeHostDriveMap(Fixture("fat12.img"), "");
  EXPECT_EQ(
      drives->ListRootFiles('A'),
      (std::vector<std::string>{"PLAIN.TXT", "READONLY.TXT", "ARCHIVE.TXT",
                                "ALONGF~1.TXT", "README", "LAST.DAT"}));
}

TEST(HostDrive, ErrorsByWhatThePathIs) {
  TempFolder folder;
  MakeFile(folder.PathOf("PLAIN.TXT"));
  std::ofstream(folder.PathOf("EMPTY.IMG"));
  struct Case {
    std::string path;
    int error;
  };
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
  auto drives = MakeHostDriveMap(path, "");
  EXPECT_EQ(ErrorOf(*drives, 'A'), 68);
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  MakeFile(path + "/GAME.EXE");
  EXPECT_EQ(drives->ListRootFiles('A'), std::vector<std::string>{"GAME.EXE"});
  ASSERT_EQ(unlink((path + "/GAME.EXE").c_str()), 0);
  ASSERT_EQ(rmdir(path.c_str()), 0);
  ASSERT_EQ(symlink(Fixture("dos1x_180k.img").c_str(), path.c_str()), 0);
  EXPECT_EQ(drives->ListRootFiles('A'),
            (std::vector<std::string>{"COMMAND.COM", "DISK180K.TXT"}));
}

}  // namespace
}  // namespace vorplex
