// Whatever stands under the name of a rewritten copy (TEMP.DBF of the purge,
// SORTDATA.DAT of the sort) or of the re-sort flag NEWFILE.NTX is never
// written through: each is a new file of the data folder, and VORPLEX.DBF
// ends as a regular file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "catalog/records.h"
#include "functions/add_or_update_disk.h"
#include "functions/duplicate_finder.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

namespace fs = std::filesystem;

// Put in the file outside the data folder before a run and compared afterwards, so any write that
// went through a link shows as a difference.
constexpr char kOutsideBytes[] = "NOT A CATALOGUE";

// `prepare` queues the keys and drive listing that `routine` consumes, so it must run first and on
// the same TestProgram.
struct Work {
  const char* name;
  const char* copy;  // the copy it writes
  std::function<void(TestProgram&)> prepare;
  std::function<void(Session&)> routine;
};

// Number 2 is already in Catalogue() as OLD.TXT, so the add has old records to drop and goes
// through the compaction copy; Flag uses 9, which is absent.
Work Purge() {
  return {"Purge", kCompactionFile,
          [](TestProgram& test) {
            test.drives.listings['A'] = {"NEW.TXT"};
            test.terminal.Line("2").Line("A");
          },
          AddOrUpdateDisk};
}

// An add of a new number, which sets the flag.
Work Flag() {
  return {"Flag", kResortFlagFile,
          [](TestProgram& test) {
            test.drives.listings['A'] = {"NEW.TXT"};
            test.terminal.Line("9").Line("A");
          },
          AddOrUpdateDisk};
}

// The flag is written first so that a sort is pending when the duplicate finder starts.
Work Sort() {
  return {"Sort", kSortOutputFile,
          [](TestProgram& test) {
            test.WriteFile(kResortFlagFile, "NEW");
            test.terminal.Line("N").Type("k");
          },
          DuplicateFinder};
}

// The names stand out of order so that a sort changes the bytes, and disk 2 is present while 9 is
// not, as Purge and Flag need.
std::vector<CatalogRecord> Catalogue() {
  return {MakeRecord("ZED.TXT", 1), MakeRecord("OLD.TXT", 2),
          MakeRecord("ALPHA.TXT", 3)};
}

// Takes a full path because the outside file is not in the test's folder. A file that cannot be
// opened gives an empty string, which never equals kOutsideBytes.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

void WriteCatalogueAndRun(TestProgram& test, const Work& work) {
  test.WriteCatalog(Catalogue());
  work.prepare(test);
  EXPECT_EQ(test.Run(work.routine).kind, RunResult::kReturned);
}

// The missing target is a case of its own: opening a dangling link for creation would make the
// file it points to.
enum class Plant {
  kSymlinkToOutside,
  kSymlinkToMissingOutside,
  kHardLinkToOutside,
  kSymlinkToCatalogue,
  kHardLinkToCatalogue,
};

struct PlantCase {
  const char* name;
  Plant plant;
};

// Each work runs once with nothing planted to get the expected catalogue, then once per plant in
// fresh folders: 3 works by 5 plants is 15 planted runs.
TEST(PlantedCopy, NeverWritesThroughALinkAndLeavesARegularCatalogue) {
  const PlantCase plants[] = {
      {"SymlinkToOutside", Plant::kSymlinkToOutside},
      {"SymlinkToMissingOutside", Plant::kSymlinkToMissingOutside},
      {"HardLinkToOutside", Plant::kHardLinkToOutside},
      {"SymlinkToCatalogue", Plant::kSymlinkToCatalogue},
      {"HardLinkToCatalogue", Plant::kHardLinkToCatalogue},
  };
  for (const Work& work : {Purge(), Flag(), Sort()}) {
    TestProgram reference;
    WriteCatalogueAndRun(reference, work);
    const std::string expected = reference.ReadFile(kCatalogFile);
    for (const PlantCase& c : plants) {
      SCOPED_TRACE(std::string(work.name) + " / " + c.name);
      TempFolder outside_folder;
      const std::string outside = outside_folder.PathOf("OUTSIDE.DAT");
      TestProgram test;
      test.WriteCatalog(Catalogue());
      const std::string before = test.ReadFile(kCatalogFile);
      const std::string copy = test.folder.PathOf(work.copy);
      const std::string catalog = test.folder.PathOf(kCatalogFile);
      // Must come before the switch, since a hard link can only be made to a file that exists.
      if (c.plant != Plant::kSymlinkToMissingOutside) {
        std::ofstream(outside, std::ios::binary) << kOutsideBytes;
      }
      switch (c.plant) {
        case Plant::kSymlinkToOutside:
        case Plant::kSymlinkToMissingOutside:
          fs::create_symlink(outside, copy);
          break;
        case Plant::kHardLinkToOutside:
          fs::create_hard_link(outside, copy);
          break;
        case Plant::kSymlinkToCatalogue:
          // The target is a bare name, which resolves against the link's own folder and so reaches
          // the catalogue beside it.
          fs::create_symlink(kCatalogFile, copy);
          break;
        case Plant::kHardLinkToCatalogue:
          // Both names now share one file with a link count of 2, so truncating the copy would
          // empty the catalogue too.
          fs::create_hard_link(catalog, copy);
          break;
      }
      work.prepare(test);
      EXPECT_EQ(test.Run(work.routine).kind, RunResult::kReturned);

      // symlink_status does not follow links, so a planted link renamed over the catalogue would
      // be seen as a link.
      EXPECT_EQ(fs::symlink_status(catalog).type(), fs::file_type::regular);
      std::error_code no_count;
      // On failure this overload returns the largest value instead of throwing, and the check
      // still fails.
      EXPECT_EQ(fs::hard_link_count(catalog, no_count), 1u);
      EXPECT_EQ(test.ReadFile(kCatalogFile), expected);
      // Shows that the work really changed the catalogue, so that the equality above is not met by
      // a run that did nothing.
      EXPECT_NE(expected, before);
      if (c.plant == Plant::kSymlinkToMissingOutside) {
        EXPECT_FALSE(fs::exists(outside)) << "the link's target was created";
      } else {
        EXPECT_EQ(Contents(outside), kOutsideBytes);
      }
      // Only Flag's copy is expected to remain under its own name after the run.
      if (std::string(work.copy) == kResortFlagFile) {
        EXPECT_EQ(fs::symlink_status(copy).type(), fs::file_type::regular);
        EXPECT_EQ(test.ReadFile(kResortFlagFile), "NEW         ");
      }
    }
  }
}

}  // namespace
}  // namespace vorplex::testing
