// The commands that show the facts beside the catalogue, run as the real
// program over a catalogue and facts written as a scan leaves them.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "facts/facts_store.h"
#include "facts/records_fingerprint.h"
#include "platform/drives/drive_map.h"
#include "support/fixture_files.h"
#include "support/test_program.h"
#include "support/tmux_pane.h"
#include "support/vorplex_run.h"

namespace vorplex::testing {
namespace {

constexpr int64_t kScannedAt = 1767225600;  // 2026-01-01 00:00:00 UTC

std::string LocalTime(int64_t seconds) {
  const time_t when = static_cast<time_t>(seconds);
  struct tm local;
  localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

const std::string kReadmeSha =
    "06af1c6452186a5706c07afae8230a4ac354466cf4b8722ad44237ec64c5d2d4";
const std::string kGameSha =
    "b7ca371551f67ae2be7a4902c74ae188f4ac3693397fc37aa69ea5b0c7ac40a8";

// A catalogue of disk 1 (facts.img), disk 2 (facts_twin.img) and disk 3
// (no facts), with the facts a scan of the two images leaves.
class FactsCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<CatalogRecord>& records = records_;
    auto store = FactsStore::Open(folder_.path(), FactsStore::Mode::kWrite);
    const char* images[] = {"facts.img", "facts_twin.img"};
    for (int16_t disk = 1; disk <= 2; ++disk) {
      const std::string image = Fixture(images[disk - 1]);
      auto drives = MakeHostDriveMap(image, "");
      std::vector<std::string> names = drives->ListRootFiles('A');
      for (const std::string& name : names) {
        records.push_back(MakeRecord(name, disk));
      }
      store->PutDisk(disk, drives->ReadDisk('A', true),
                     FingerprintOfNames(names), kScannedAt);
    }
    records.push_back(MakeRecord("OLD.DOC", 3, "no facts", "1.0"));
    store->Commit();
    ASSERT_TRUE(store->notices().empty());
    WriteCatalogue(records);
  }

  void WriteCatalogue(const std::vector<CatalogRecord>& records) {
    std::ofstream(folder_.PathOf(kCatalogFile), std::ios::binary)
        << CatalogBytes(records);
  }

  TempFolder folder_;
  std::vector<CatalogRecord> records_;  // as SetUp writes them
};

TEST_F(FactsCommands, DisksTellsEachDiskOfTheCatalogue) {
  const std::string when = LocalTime(kScannedAt);
  const Ran text = RunVorplex(folder_, "disks");
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.err, "");
  EXPECT_EQ(text.out, "1\t4\tCOLLECTION\traw\t" + Fixture("facts.img") + "\t" +
                          when + "\n2\t3\tTWIN\traw\t" +
                          Fixture("facts_twin.img") + "\t" + when +
                          "\n3\t1\t\t\t\t\n");
  const Ran csv = RunVorplex(folder_, "disks --format=csv");
  EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')),
            "disk,files,label,form,source,scanned");
  EXPECT_NE(csv.out.find("\n3,1,,,,\n"), std::string::npos) << csv.out;
}

TEST_F(FactsCommands, ListLongAddsTheFactsOfEachRecord) {
  const Ran ran = RunVorplex(folder_, "list --long");
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.err, "");
  // No description, no version, the root folder.
  const std::string none = "<NO DESCRIP>\t\t";
  EXPECT_EQ(
      ran.out,
      "README.TXT\t1\t" + none + "\t100\t1991-03-15 14:30:22\tA\t" +
          kReadmeSha +
          "\n"
          "EMPTY.DAT\t1\t" +
          none +
          "\t0\t1985-01-01 00:00:00\tA\t"
          "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"
          "\n"
          "BIG.BIN\t1\t" +
          none +
          "\t5000\t1999-12-31 23:59:58\tA\t"
          "db7f71495cdb8c94159271fdc648a04d933eb9ffa6c20b10c1d296686a70cf54"
          "\n"
          "READONLY.TXT\t1\t" +
          none +
          "\t20\t1993-07-04 12:00:00\tRA\t"
          "6756fe9d7b84053e849acf72e16e6774486c972e0bd8529bb828898d963b5418"
          "\n"
          "COPY.TXT\t2\t" +
          none + "\t100\t1991-03-15 14:30:22\tA\t" + kReadmeSha +
          "\n"
          "PLAY.EXE\t2\t" +
          none + "\t2048\t1994-02-28 09:15:00\tA\t" + kGameSha +
          "\n"
          "OWN.TXT\t2\t" +
          none +
          "\t30\t2001-01-01 10:00:00\tA\t"
          "0c5b6ac485f4f624616806b486956a323a57564d1fa9c54e9d3405122e6efa73"
          "\n"
          "OLD.DOC\t3\tno facts\t1.0\t\t\t\t\t\n");
}

// Of a disk whose files are known by their names alone (a listing whose
// facts could not be read), the rest is blank.
TEST_F(FactsCommands, ListLongLeavesBlankWhatANameAloneDoesNotTell) {
  auto drives = MakeHostDriveMap(Fixture("fat12.img.gz"), "");
  const std::vector<std::string> names = drives->ListRootFiles('A');
  {
    DiskFacts names_only;
    names_only.form = "gzip";
    for (const std::string& name : names) {
      names_only.files.push_back(FileNamed(name));
    }
    auto store = FactsStore::Open(folder_.path(), FactsStore::Mode::kWrite);
    store->PutDisk(4, names_only, FingerprintOfNames(names), kScannedAt);
    store->Commit();
  }
  std::vector<CatalogRecord> records;
  std::string expected;
  for (const std::string& name : names) {
    records.push_back(MakeRecord(name, 4));
    expected += name + "\t4\t<NO DESCRIP>\t\t\t\t\t\t\n";
  }
  WriteCatalogue(records);
  EXPECT_EQ(RunVorplex(folder_, "list --long").out, expected);
  EXPECT_NE(RunVorplex(folder_, "disks").out.find("\tgzip\t"),
            std::string::npos);
}

// A run killed between the catalogue's replacement and the facts' commit:
// disk 1's records are new, its facts those of the scan before, and they
// are shown as unknown; disk 2's still hold.
TEST_F(FactsCommands, FactsOfRecordsThatChangedAreUnknown) {
  std::vector<CatalogRecord> records = {
      MakeRecord("README.TXT", 1), MakeRecord("NEWFILE.DAT", 1),
      MakeRecord("COPY.TXT", 2), MakeRecord("PLAY.EXE", 2),
      MakeRecord("OWN.TXT", 2)};
  WriteCatalogue(records);
  const Ran list = RunVorplex(folder_, "list --long --disk 1");
  EXPECT_EQ(list.out,
            "README.TXT\t1\t<NO DESCRIP>\t\t\t\t\t\t\n"
            "NEWFILE.DAT\t1\t<NO DESCRIP>\t\t\t\t\t\t\n");
  const Ran disks = RunVorplex(folder_, "disks");
  EXPECT_EQ(disks.out.substr(0, disks.out.find('\n')), "1\t2\t\t\t\t");
  EXPECT_NE(disks.out.find("\n2\t3\tTWIN\t"), std::string::npos);
  const Ran twins = RunVorplex(folder_, "duplicates --content");
  EXPECT_EQ(twins.out, "") << "disk 1's old files are no twins of disk 2's";
}

// The catalogue's disks beside the stored ones: before the first, between,
// after the last, and a stored disk the catalogue no longer holds; a disk
// whose facts a run marked pending before replacing its records.
TEST_F(FactsCommands, DisksFollowTheCatalogueAndTakeNoPendingFacts) {
  std::vector<CatalogRecord> records;
  for (const CatalogRecord& record : records_) {
    if (record.disk_number != 2) records.push_back(record);
  }
  records.push_back(MakeRecord("LOW.DOC", -5));
  records.push_back(MakeRecord("HIGH.DOC", 9));
  WriteCatalogue(records);
  {
    auto store = FactsStore::Open(folder_.path(), FactsStore::Mode::kWrite);
    DiskFacts high;
    high.form = "raw";
    high.source = "high.img";
    store->PutDisk(9, high, FingerprintOfNames({"HIGH.DOC"}),
                   kScannedAt + 86400);
    store->Commit();
  }
  const std::string when = LocalTime(kScannedAt);
  EXPECT_EQ(RunVorplex(folder_, "disks").out,
            "-5\t1\t\t\t\t\n1\t4\tCOLLECTION\traw\t" + Fixture("facts.img") +
                "\t" + when + "\n3\t1\t\t\t\t\n9\t1\t\traw\thigh.img\t" +
                LocalTime(kScannedAt + 86400) + "\n");

  WriteCatalogue(records_);
  ASSERT_TRUE(FactsStore::Open(folder_.path(), FactsStore::Mode::kWrite)
                  ->MarkPending({1}));
  const Ran disks = RunVorplex(folder_, "disks");
  EXPECT_EQ(disks.out.substr(0, disks.out.find('\n')), "1\t4\t\t\t\t");
  EXPECT_NE(disks.out.find("\n2\t3\tTWIN\t"), std::string::npos);
  const Ran list = RunVorplex(folder_, "list --long --disk 1");
  EXPECT_NE(list.out.find("README.TXT\t1\t<NO DESCRIP>\t\t\t\t\t\t\n"),
            std::string::npos)
      << list.out;
}

TEST_F(FactsCommands, FindGlobMatchesWholeNamesUpperCased) {
  WriteCatalogue({MakeRecord("GAME1.EXE", 1), MakeRecord("GAME12.EXE", 1),
                  MakeRecord("readme.txt", 2, "lower case"),
                  MakeRecord("BIG.BIN", 3), MakeRecord("COPY.TXT", 3)});
  struct Case {
    const char* pattern;
    int status;
    std::string out;
  } cases[] = {
      {"game?.exe", 0, "GAME1.EXE\t1\t<NO DESCRIP>\n"},
      {"GAME*", 0, "GAME1.EXE\t1\t<NO DESCRIP>\nGAME12.EXE\t1\t<NO DESCRIP>\n"},
      {"*.TXT", 0, "readme.txt\t2\tlower case\nCOPY.TXT\t3\t<NO DESCRIP>\n"},
      {"[BC]*", 0, "BIG.BIN\t3\t<NO DESCRIP>\nCOPY.TXT\t3\t<NO DESCRIP>\n"},
      {"GAME", 1, ""},  // a whole name, not a part of one
      {"*.ZIP", 1, ""},
  };
  for (const Case& c : cases) {
    const Ran ran =
        RunVorplex(folder_, std::string("find --glob ") + Quoted(c.pattern));
    EXPECT_EQ(ran.status, c.status) << c.pattern;
    EXPECT_EQ(ran.out, c.out) << c.pattern;
  }
}

// Files of one content on two disks, under other names and folders.
TEST_F(FactsCommands, DuplicatesByContentGroupsTheSameBytes) {
  const Ran ran = RunVorplex(folder_, "duplicates --content");
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.out, "1\t100\t" + kReadmeSha + "\t1\t\tREADME.TXT\n" +
                         "1\t100\t" + kReadmeSha + "\t1\tDOCS\tNOTE.TXT\n" +
                         "1\t100\t" + kReadmeSha + "\t2\t\tCOPY.TXT\n" +
                         "2\t2048\t" + kGameSha + "\t1\tGAMES\tGAME.EXE\n" +
                         "2\t2048\t" + kGameSha + "\t2\t\tPLAY.EXE\n");
  const Ran csv = RunVorplex(folder_, "duplicates --content --format=csv");
  EXPECT_EQ(csv.out.substr(0, csv.out.find('\n') + 1),
            "group,size,sha256,disk,folder,name\n");
  EXPECT_NE(csv.out.find("\n2,2048," + kGameSha + ",1,GAMES,GAME.EXE\n"),
            std::string::npos);
}

// A damaged database never stops a query: the facts are blanks, the
// database is set aside with a message, and the catalogue is untouched.
TEST_F(FactsCommands, ADamagedDatabaseGivesBlanksAndIsSetAside) {
  std::filesystem::remove(folder_.PathOf("VORPLEX.SQLITE-wal"));
  std::filesystem::remove(folder_.PathOf("VORPLEX.SQLITE-shm"));
  std::ofstream(folder_.PathOf(kFactsFile), std::ios::trunc)
      << std::string(5000, 'x');
  const std::string catalogue = ReadText(folder_.PathOf(kCatalogFile));
  const Ran ran = RunVorplex(folder_, "list --long --disk 3");
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.out, "OLD.DOC\t3\tno facts\t1.0\t\t\t\t\t\n");
  EXPECT_EQ(ran.err,
            "vorplex: VORPLEX.SQLITE is damaged: set aside as "
            "VORPLEX.SQLITE.damaged; the next scans build it afresh\n");
  EXPECT_TRUE(std::filesystem::exists(folder_.PathOf(kDamagedFactsFile)));
  EXPECT_EQ(ReadText(folder_.PathOf(kCatalogFile)), catalogue);
  const Ran again = RunVorplex(folder_, "disks");
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(again.out, "1\t4\t\t\t\t\n2\t3\t\t\t\t\n3\t1\t\t\t\t\n");
}

// -C DIR works on the catalogue in DIR, as if started there.
TEST_F(FactsCommands, DashCWorksInTheFolderNamed) {
  TempFolder elsewhere;
  const Ran here = RunVorplex(folder_, "list --long");
  const Ran there =
      RunVorplex(elsewhere, "-C " + Quoted(folder_.path()) + " list --long");
  EXPECT_EQ(there.status, 0);
  EXPECT_EQ(there.out, here.out);
  const Ran nested = RunVorplex(
      elsewhere, "-C / -C " + Quoted(folder_.path().substr(1)) + " disks");
  EXPECT_EQ(nested.out, RunVorplex(folder_, "disks").out);
  const Ran missing = RunVorplex(elsewhere, "-C no-such-folder disks");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err,
            "vorplex: cannot work in no-such-folder: No such file or "
            "directory\n");
}

// -C DIR alone opens the screens in DIR: the menu holds that folder, not the
// one it was started from.
TEST(DashC, AloneOpensTheScreensInTheFolderNamed) {
  if (!TmuxIsInstalled()) GTEST_SKIP() << "tmux is not installed";
  TempFolder folder;
  std::filesystem::create_directory(folder.PathOf("data"));
  TmuxPane pane(folder.path());
  pane.RunUnder("sh -c 'exec \"$@\" -C data' sh");
  pane.Start("xterm");
  ASSERT_TRUE(Eventually([&] { return MenuIsUp(pane); })) << pane.PlainText();
  const Ran there = RunVorplex(folder, "-C data list");
  EXPECT_EQ(there.status, 2);
  EXPECT_NE(there.err.find("in use by another copy"), std::string::npos)
      << there.err;
  EXPECT_EQ(RunVorplex(folder, "list").status, 0) << "the start folder is free";
  pane.Line("6");
  ASSERT_TRUE(Eventually([&] { return pane.Ended(); }));
  EXPECT_EQ(pane.Status(), "0\n");
}

// In a folder that may not be written, the facts are read and nothing is
// written: no journal, no lock file, no database set aside.
TEST_F(FactsCommands, AReadOnlyFolderIsReadAlone) {
  const std::string mount =
      "unshare -rm sh -c " +
      Quoted("mount --bind " + Quoted(folder_.path()) + " " +
             Quoted(folder_.path()) + " && mount -o remount,bind,ro " +
             Quoted(folder_.path()) + " && exec \"$@\"") +
      " sh";
  if (Output(mount + " true 2>/dev/null && echo ok") != "ok\n") {
    GTEST_SKIP() << "no read-only mount in a namespace of its own here";
  }
  const auto entries = [&] {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(folder_.path())) {
      names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::string listing = RunVorplex(folder_, "list --long").out;
  const std::vector<std::string> before = entries();
  EXPECT_EQ(before, (std::vector<std::string>{kCatalogFile, kFactsFile}))
      << "a query leaves no file behind";
  TempFolder outside;  // for the output, where the program may write
  const std::string out = outside.PathOf("list.out");
  const std::string status =
      Output("cd " + Quoted(folder_.path()) + " && " + mount + " " +
             Quoted(VORPLEX_BINARY) + " list --long >" + Quoted(out) +
             " 2>&1; echo $?");
  EXPECT_EQ(status, "0\n");
  EXPECT_EQ(ReadText(out), listing);
  EXPECT_EQ(entries(), before);
}

}  // namespace
}  // namespace vorplex::testing
