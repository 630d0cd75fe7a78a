/*
 * Checks that exchanging the catalogue for a rewritten copy leaves either the old or the new
 * records, whole. WriteCopyAndReplace fills a copy through file number 4, closes it and calls
 * ReplaceCatalog; CatalogState then names what the catalogue holds. Tests run this undisturbed,
 * with one host call made to fail, and cut off at one host call after another with a power loss on
 * top. The last test pins down the power-loss model of the fault injector, on which the cut-off
 * results depend.
 */
#include "catalog/replace_catalog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "catalog/records.h"
#include "support/fault_injection_host_files.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

// Three old records against two new ones with no name in common, so the two states differ in
// length as well as content and a mixture matches neither.
const std::vector<CatalogRecord> kOld = {MakeRecord("OLD1.TXT", 1),
                                         MakeRecord("OLD2.TXT", 1),
                                         MakeRecord("OLD3.TXT", 2)};
const std::vector<CatalogRecord> kNew = {MakeRecord("NEW1.TXT", 1),
                                         MakeRecord("NEW2.TXT", 3)};

// A rewritten copy as a purge or a sort writes it: emptied first, filled,
// closed, then put in the catalogue's place.
void WriteCopyAndReplace(Session& program, const std::string& source) {
  FileTable& files = program.files();
  files.OpenEmpty(4, source, kCatalogRecordLength);
  for (const CatalogRecord& record : kNew) files.Append(4, record.Encode());
  program.CloseAll();
  ReplaceCatalog(program.files(), source);
}

// "old", "new" or what else the catalogue holds.
std::string CatalogState(const TestProgram& test) {
  if (!test.FileExists(kCatalogFile)) return "missing";
  const std::string bytes = test.ReadFile(kCatalogFile);
  if (bytes == CatalogBytes(kOld)) return "old";
  if (bytes == CatalogBytes(kNew)) return "new";
  return "damaged (" + std::to_string(bytes.size()) + " bytes)";
}

TEST(ReplaceCatalog, PutsTheCopyInTheCataloguesPlace) {
  for (const char* source : {kCompactionFile, kSortOutputFile}) {
    SCOPED_TRACE(source);
    TestProgram test;
    test.WriteCatalog(kOld);
    // A copy left behind by an interrupted run adds no stale records.
    test.WriteFile(source, CatalogBytes({MakeRecord("STALE", 9)}));
    RunResult result = test.Run(
        [&](Session& program) { WriteCopyAndReplace(program, source); });

    EXPECT_EQ(result.kind, RunResult::kReturned);
    EXPECT_EQ(CatalogState(test), "new");
    EXPECT_FALSE(test.FileExists(source));
    EXPECT_FALSE(test.program.files().IsOpen(4));
  }
}

TEST(ReplaceCatalog, MissingSourceLeavesTheCatalogue) {
  TestProgram test;
  test.WriteCatalog(kOld);
  RunResult result = test.Run([](Session& program) {
    // With no copy to put in place, the call returns normally, keeps the old catalogue and does
    // not create the source.
    ReplaceCatalog(program.files(), kCompactionFile);
  });
  EXPECT_EQ(result.kind, RunResult::kReturned);
  EXPECT_EQ(CatalogState(test), "old");
  EXPECT_FALSE(test.FileExists(kCompactionFile));
}

TEST(ReplaceCatalog, AFailingStepLeavesTheOldCatalogueWhole) {
  struct Case {
    HostCall call;
    int host_errno;
    int error;
  };
  const Case cases[] = {
      {HostCall::kSync, EIO, 57},
      {HostCall::kRename, EACCES, 75},
      {HostCall::kRename, EROFS, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    FaultInjectionHostFiles* faults = nullptr;
    // The pointer is handed in null and filled in on the way, so faults can be used once this line
    // is done and not before.
    TestProgram test(InjectFaults(faults));
    test.WriteCatalog(kOld);
    // The first such call fails with the given errno, which the program turns into its own error
    // number: EACCES on a rename becomes 75, EROFS 70.
    faults->FailCall(c.call, 1, c.host_errno);
    test.terminal.Type("x");
    RunResult result = test.Run([](Session& program) {
      WriteCopyAndReplace(program, kCompactionFile);
    });

    EXPECT_EQ(result.kind, RunResult::kExited);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(test.program.values().last_error_number, c.error);
    EXPECT_EQ(CatalogState(test), "old");
    // The finished copy stays under its own name, so a failed replacement loses neither set of
    // records.
    EXPECT_EQ(test.ReadFile(kCompactionFile), CatalogBytes(kNew));
  }
}

// Runs the replacement with the process cut off at host call `crash_at`
// (0: not at all), then checks the catalogue as the killed process left it
// and again after a power loss. Returns the state after the power loss.
std::string ReplaceCutOffAt(int crash_at, int* calls_made) {
  FaultInjectionHostFiles* faults = nullptr;
  TestProgram test(InjectFaults(faults));
  test.WriteCatalog(kOld);
  test.WriteFile(kCompactionFile, CatalogBytes({MakeRecord("STALE", 9)}));
  if (crash_at > 0) faults->CrashAtCall(crash_at);
  bool crashed = false;
  test.Run([&](Session& program) {
    // Caught inside the callback, so that the simulated kill is noted here and Run sees an
    // ordinary return.
    try {
      WriteCopyAndReplace(program, kCompactionFile);
    } catch (const SimulatedCrash&) {
      crashed = true;
    }
  });
  if (calls_made != nullptr) *calls_made = faults->total_calls();
  // A cut-off point that was never reached would prove nothing, so it counts as a failure.
  EXPECT_EQ(crashed, crash_at > 0);
  const std::string killed = CatalogState(test);
  EXPECT_TRUE(killed == "old" || killed == "new") << "killed: " << killed;
  faults->PowerLoss();
  const std::string after_loss = CatalogState(test);
  EXPECT_TRUE(after_loss == "old" || after_loss == "new")
      << "after power loss: " << after_loss;
  return after_loss;
}

TEST(ReplaceCatalog, ACatalogueIsWholeWhereverTheRunIsCutOff) {
  int calls = 0;
  EXPECT_EQ(ReplaceCutOffAt(0, &calls), "new");
  // The undisturbed run counts the host calls, which then serve as cut-off points; with six or
  // fewer the loop would cover too little, and the test stops.
  ASSERT_GT(calls, 6);
  std::vector<std::string> states;
  for (int crash_at = 1; crash_at <= calls; ++crash_at) {
    SCOPED_TRACE(crash_at);
    states.push_back(ReplaceCutOffAt(crash_at, nullptr));
  }
  // Cut off before its last step, the replacement has not happened yet.
  EXPECT_EQ(states.front(), "old");
  EXPECT_EQ(states.back(), "old");
}

// The model the proof above rests on: what a power loss keeps.
TEST(PowerLossModel, KeepsOnlyWhatWasSynced) {
  struct Case {
    const char* name;
    std::function<void(HostFiles&)> steps;
    const char* expected;  // content of X after the loss, nullptr: missing
  };
  auto bytes = [](const char* text) {
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text),
                                    std::char_traits<char>::length(text));
  };
  const Case cases[] = {
      {"new file, nothing synced",
       [&](HostFiles& h) { h.WriteAt(h.Open("X"), 0, bytes("abc")); }, nullptr},
      {"new file synced, folder not synced",
       [&](HostFiles& h) {
         auto f = h.Open("X");
         h.WriteAt(f, 0, bytes("abc"));
         h.Sync(f);
       },
       nullptr},
      {"new file and folder synced",
       [&](HostFiles& h) {
         auto f = h.Open("X");
         h.WriteAt(f, 0, bytes("abc"));
         h.Sync(f);
         h.SyncFolder();
       },
       "abc"},
      {"folder synced before the data",
       [&](HostFiles& h) {
         auto f = h.Open("X");
         h.SyncFolder();
         h.WriteAt(f, 0, bytes("abc"));
       },
       ""},
      {"writes after the last sync are lost",
       [&](HostFiles& h) {
         // The folder sync makes the rename last but not the four written bytes, so X exists with
         // the three bytes OLD had before.
         auto f = h.Open("OLD");
         h.WriteAt(f, 0, bytes("xyz!"));
         h.Rename("OLD", "X");
         h.SyncFolder();
       },
       "old"},
      {"a file from before keeps its bytes under a synced new name",
       [&](HostFiles& h) {
         h.Rename("OLD", "X");
         h.SyncFolder();
       },
       "old"},
      {"an unsynced removal comes back",
       [&](HostFiles& h) {
         h.Rename("OLD", "X");
         h.SyncFolder();
         h.Remove("X");
       },
       "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultInjectionHostFiles* faults = nullptr;
    TestProgram test(InjectFaults(faults));
    // OLD is written outside the steps and counts as already on disk, which is why it survives
    // without a Sync of its own.
    test.WriteFile("OLD", "old");
    c.steps(*faults);
    faults->PowerLoss();
    // Missing and empty are different results: a folder synced before the write keeps the name X
    // with no bytes, expected as "", while nullptr means that the name itself is gone.
    if (c.expected == nullptr) {
      EXPECT_FALSE(test.FileExists("X"));
    } else {
      EXPECT_EQ(test.ReadFile("X"), c.expected);
    }
  }
}

}  // namespace
}  // namespace vorplex::testing
