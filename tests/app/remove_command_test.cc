// vorplex remove: the records of the disks asked for leave the catalogue
// as the menu's purge of each, followed by a scan that adds nothing, leaves
// it, and their facts go with them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "facts/facts_store.h"
#include "support/fixture_files.h"
#include "support/test_program.h"
#include "support/tmux_pane.h"
#include "support/vorplex_run.h"

namespace vorplex::testing {
namespace {

// Disks 1 to 5, disk 3 with two records, and a record of disk 4 whose name
// begins with the deleted marker, which a compaction leaves out.
std::vector<CatalogRecord> Catalogue() {
  std::vector<CatalogRecord> records;
  for (int disk = 1; disk <= 5; ++disk) {
    records.push_back(MakeRecord("OLD" + std::to_string(disk) + ".DOC",
                                 static_cast<int16_t>(disk), "words", "1.0"));
  }
  records.push_back(MakeRecord("MORE3.DOC", 3, "second of three", "9"));
  records.push_back(MakeRecord("XXXXXXXXGONE", 4, "marked", ""));
  return records;
}

void PutCatalogue(const TempFolder& folder) {
  std::ofstream(folder.PathOf(kCatalogFile), std::ios::binary)
      << CatalogBytes(Catalogue());
}

// Menu function 2 on each of `disks` over an empty diskette.
void PurgeInTheMenu(TestProgram& test, const std::vector<int>& disks) {
  test.WriteCatalog(Catalogue());
  for (int disk : disks) {
    test.terminal.Line("2").Line(std::to_string(disk)).Line("A");
  }
  test.terminal.Line("6");
  ASSERT_EQ(test.RunMenu().kind, RunResult::kExited);
}

TEST(RemoveCommand, WritesByteForByteWhatTheMenusPurgeWrites) {
  struct Case {
    std::string arguments;
    std::vector<int> disks;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"--disk 3", {3}, "3\t2 removed\n"},
      {"--disk 5 --disk 1 2",
       {5, 1, 2},
       "5\t1 removed\n1\t1 removed\n2\t1 "
       "removed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    TestProgram menu;
    PurgeInTheMenu(menu, c.disks);
    TempFolder cli;
    PutCatalogue(cli);
    const Ran ran = RunVorplex(cli, "remove " + c.arguments);
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, c.out);
    EXPECT_NE(ran.err.find("also left out 1 records of other disks"),
              std::string::npos)
        << ran.err;
    for (const char* file : {kCatalogFile, kAddLogFile, kResortFlagFile}) {
      SCOPED_TRACE(file);
      EXPECT_EQ(ReadText(cli.PathOf(file)), menu.ReadFile(file));
    }
  }
}

// A number the catalogue does not hold is an error; the others still go,
// and the facts of a removed disk with them.
TEST(RemoveCommand, ANumberNotInTheCatalogueIsAnErrorAndTheOthersGo) {
  TempFolder folder;
  PutCatalogue(folder);
  ASSERT_EQ(
      RunVorplex(folder, "add --disk 3 " + Quoted(Fixture("facts.img"))).status,
      0);
  ASSERT_EQ(
      RunVorplex(folder, "add --disk 4 " + Quoted(Fixture("facts_twin.img")))
          .status,
      0);
  const Ran ran = RunVorplex(folder, "remove --disk 9 3");
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, "3\t4 removed\n");
  EXPECT_EQ(
      ran.err,
      "vorplex: disk 9 is not in the catalogue: nothing removed for it\n");
  std::vector<CatalogRecord> expected;
  for (const CatalogRecord& record : Catalogue()) {
    if (record.disk_number != 3 && record.disk_number != 4) {
      expected.push_back(record);
    }
  }
  const std::vector<std::string> twin = {"COPY.TXT", "PLAY.EXE", "OWN.TXT"};
  for (const std::string& name : twin) expected.push_back(MakeRecord(name, 4));
  EXPECT_EQ(ReadText(folder.PathOf(kCatalogFile)), CatalogBytes(expected));
  auto store = FactsStore::Open(folder.path(), FactsStore::Mode::kRead);
  std::vector<int> stored;
  for (const StoredDisk& disk : store->Disks()) stored.push_back(disk.number);
  EXPECT_EQ(stored, std::vector<int>{4});
}

TEST(RemoveCommand, NothingIsMadeWhereThereIsNoCatalogue) {
  TempFolder folder;
  const Ran ran = RunVorplex(folder, "remove --disk 1");
  EXPECT_EQ(ran.status, 1);
  EXPECT_NE(ran.err.find("no catalogue here"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder.PathOf(kCatalogFile)));
}

}  // namespace
}  // namespace vorplex::testing
