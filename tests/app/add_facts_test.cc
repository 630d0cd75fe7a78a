// vorplex add with the facts: each image's files known in full, a re-scan
// replacing them, the folders' files as records when asked, and damage
// told, never taken for emptiness.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixture_files.h"
#include "support/test_program.h"
#include "support/tmux_pane.h"
#include "support/vorplex_run.h"

namespace vorplex::testing {
namespace {

const std::string kReadmeSha =
    "06af1c6452186a5706c07afae8230a4ac354466cf4b8722ad44237ec64c5d2d4";
constexpr char kNone[] = "<NO DESCRIP>\t\t";

TEST(AddFacts, AnImagesFilesAreKnownAndAReScanReplacesThem) {
  TempFolder folder;
  const std::string image = Fixture("facts.img");
  Ran ran = RunVorplex(folder, "add --disk 1 " + Quoted(image));
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.err, "");
  std::string listed = RunVorplex(folder, "list --long").out;
  EXPECT_EQ(listed.substr(0, listed.find('\n')),
            "README.TXT\t1\t" + std::string(kNone) +
                "\t100\t1991-03-15 14:30:22\tA\t" + kReadmeSha);
  EXPECT_NE(RunVorplex(folder, "disks")
                .out.find("1\t4\tCOLLECTION\traw\t" + image + "\t"),
            std::string::npos);

  const std::string twin = Fixture("facts_twin.img");
  ASSERT_EQ(RunVorplex(folder, "add --disk 1 " + Quoted(twin)).status, 0);
  listed = RunVorplex(folder, "list --long").out;
  EXPECT_EQ(listed.substr(0, listed.find('\n')),
            "COPY.TXT\t1\t" + std::string(kNone) +
                "\t100\t1991-03-15 14:30:22\tA\t" + kReadmeSha);
  EXPECT_EQ(listed.find("README.TXT"), std::string::npos);
  EXPECT_NE(RunVorplex(folder, "disks").out.find("1\t3\tTWIN\traw\t" + twin),
            std::string::npos);
}

// The root's records keep their order and bytes; the folders' follow.
TEST(AddFacts, SubdirectoriesAddTheFoldersFilesAfterTheRoots) {
  const std::string image = Quoted(Fixture("facts.img"));
  TempFolder root_only;
  ASSERT_EQ(RunVorplex(root_only, "add --disk 1 " + image).status, 0);
  TempFolder with_folders;
  const Ran ran =
      RunVorplex(with_folders, "add --subdirectories --disk 1 " + image);
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "1\t7 added\t0 replaced\t" + Fixture("facts.img") + "\n");
  const std::string root = ReadText(root_only.PathOf(kCatalogFile));
  const std::string all = ReadText(with_folders.PathOf(kCatalogFile));
  EXPECT_EQ(all.substr(0, root.size()), root);
  std::string folders;
  const std::string listed = RunVorplex(with_folders, "list --long").out;
  for (size_t at = 0; at < listed.size();) {
    const size_t end = listed.find('\n', at);
    const std::string line = listed.substr(at, end - at);
    at = end + 1;
    const size_t name_end = line.find('\t');
    // The name, then the folder after disk, description and version.
    size_t field = name_end;
    for (int i = 0; i < 3; ++i) field = line.find('\t', field + 1);
    const std::string folder =
        line.substr(field + 1, line.find('\t', field + 1) - field - 1);
    folders += line.substr(0, name_end) + "@" + folder + " ";
  }
  EXPECT_EQ(folders,
            "README.TXT@ EMPTY.DAT@ BIG.BIN@ READONLY.TXT@ GAME.EXE@GAMES "
            "DOOM.WAD@GAMES/DOOM NOTE.TXT@DOCS ");
}

// Each line of `listed` without its disk number, the second field.
std::string WithoutDiskNumbers(const std::string& listed) {
  std::string lines;
  for (size_t at = 0; at < listed.size();) {
    const size_t end = listed.find('\n', at);
    const std::string line = listed.substr(at, end - at + 1);
    const size_t first = line.find('\t');
    lines += line.substr(0, first) + line.substr(line.find('\t', first + 1));
    at = end + 1;
  }
  return lines;
}

// A gzipped volume far larger than a diskette is known in full, folders
// and contents included, as its raw image is.
TEST(AddFacts, ALargeDecodedVolumeIsKnownAsItsRawImageIs) {
  TempFolder folder;
  // 20 MB, FAT16.
  Output("cd " + Quoted(folder.path()) +
         " && mformat -C -i big.img -t 40 -h 16 -s 64 -v LARGE :: &&"
         " seq 1 400000 >numbers.txt && mcopy -m -i big.img numbers.txt :: &&"
         " mmd -i big.img ::GAMES &&"
         " mcopy -m -i big.img numbers.txt ::GAMES/COPY.TXT &&"
         " gzip -k big.img");
  const std::string raw = folder.PathOf("big.img");
  const std::string gzipped = folder.PathOf("big.img.gz");
  for (const std::string& add :
       {"--disk 1 " + Quoted(raw), "--disk 2 " + Quoted(gzipped)}) {
    const Ran ran = RunVorplex(folder, "add --subdirectories " + add);
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.err, "");
  }
  const std::string listed = RunVorplex(folder, "list --long --disk 1").out;
  EXPECT_NE(
      listed.find("NUMBERS.TXT\t1\t" + std::string(kNone) + "\t2688895\t"),
      std::string::npos)
      << listed;
  EXPECT_NE(listed.find("COPY.TXT\t1\t" + std::string(kNone) + "GAMES\t"),
            std::string::npos)
      << listed;
  EXPECT_EQ(WithoutDiskNumbers(RunVorplex(folder, "list --long --disk 2").out),
            WithoutDiskNumbers(listed));
  EXPECT_NE(RunVorplex(folder, "disks").out.find("2\t2\tLARGE\tgzip\t"),
            std::string::npos);
}

// The imager's filler in the boot sector, the FAT or the root directory
// is error 57 and adds nothing; in a file's data or a folder it is told,
// and the disk goes in.
TEST(AddFacts, DamageIsToldNeverTakenForEmptiness) {
  struct Case {
    const char* image;
    int status;
    std::vector<std::string> lines;  // after "vorplex: ", before the path
    size_t records;
  };
  const std::string unreadable =
      ": not a diskette image that VORPLEX can read, or its directory is "
      "damaged (error 57)";
  const std::vector<Case> cases = {
      {"filler_boot.img", 1, {}, 0},
      {"filler_fat.img", 1, {}, 0},
      {"filler_root.img", 1, {}, 0},
      {"filler_data.img",
       0,
       {"disk 1: 1 sector of BIG.BIN could not be read; it is catalogued, "
        "its content unknown: "},
       4},
      {"filler_folder.img",
       0,
       {"disk 1: 1 sector of its folders could not be read; the files in "
        "them are unknown: "},
       4},
      // A data error (type 5) and an unavailable sector (type 0).
      {"fat12_damaged.imd",
       0,
       {"disk 1: 1 sector of PLAIN.TXT could not be read; it is catalogued, "
        "its content unknown: ",
        "disk 1: 1 sector of READONLY.TXT could not be read; it is "
        "catalogued, its content unknown: "},
       6},
  };
  // Each as it is and gzipped, decoded apart from the program.
  for (const Case& c : cases) {
    for (bool gzipped : {false, true}) {
      SCOPED_TRACE(std::string(c.image) + (gzipped ? ".gz" : ""));
      TempFolder folder;
      std::string image = Fixture(c.image);
      if (gzipped) {
        image = folder.PathOf(std::string(c.image) + ".gz");
        Output("gzip -c " + Quoted(Fixture(c.image)) + " >" + Quoted(image));
      }
      const Ran ran = RunVorplex(folder, "add --disk 1 " + Quoted(image));
      EXPECT_EQ(ran.status, c.status);
      std::string err =
          c.status == 0 ? "" : "vorplex: " + image + unreadable + "\n";
      for (const std::string& line : c.lines) {
        err += "vorplex: " + line + image + "\n";
      }
      EXPECT_EQ(ran.err, err);
      EXPECT_EQ(ReadText(folder.PathOf(kCatalogFile)).size(),
                c.records * kCatalogRecordLength);
    }
  }
  TempFolder folder;
  ASSERT_EQ(
      RunVorplex(folder, "add --disk 1 " + Quoted(Fixture("filler_data.img")))
          .status,
      0);
  const std::string listed = RunVorplex(folder, "list --long").out;
  EXPECT_NE(listed.find("BIG.BIN\t1\t" + std::string(kNone) +
                        "\t5000\t1999-12-31 23:59:58\tA\tunreadable\n"),
            std::string::npos)
      << listed;
}

}  // namespace
}  // namespace vorplex::testing
