// The facts the menu's scan leaves beside the catalogue: written after the
// catalogue took the disk's records, replaced by a re-scan, read from a
// device only when asked, never in the way of the catalogue's work.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "app/command_context.h"
#include "app/command_output.h"
#include "app/command_request.h"
#include "app/commands.h"
#include "facts/checked_facts.h"
#include "facts/facts_store.h"
#include "functions/add_or_update_disk.h"
#include "support/command_in_session.h"
#include "support/fault_injection_host_files.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

const std::vector<std::string> kOldFiles = {"OLD1.TXT", "OLD2.TXT"};
const std::vector<std::string> kNewFiles = {"NEW1.TXT", "NEW2.TXT", "N3.TXT"};

// A disk whose files have the given names and a size each, from `source`.
DiskFacts FactsOf(const std::vector<std::string>& names,
                  const std::string& source) {
  DiskFacts facts;
  facts.form = "raw";
  facts.source = source;
  facts.contents_read = true;
  uint64_t size = 10;
  for (const std::string& name : names) {
    FileFacts file;
    file.name = name;
    file.size = size++;
    file.dos_date = 0x2A21;
    facts.files.push_back(file);
  }
  return facts;
}

// Menu function 2 on disk 5 over drive A, which holds `names`.
void ScanDisk5(TestProgram& test, const std::vector<std::string>& names,
               const std::string& source) {
  test.drives.listings['A'] = names;
  test.drives.disks['A'] = FactsOf(names, source);
  test.terminal.Line("5").Line("A");
}

// The facts that hold for the catalogue of `test`'s folder.
CheckedFacts FactsHolding(TestProgram& test) {
  auto store = FactsStore::Open(test.folder.path(), FactsStore::Mode::kRead);
  CheckedFacts checked = CheckFacts(test.program.files(), *store);
  test.program.files().CloseAll();
  return checked;
}

TEST(ScanFacts, AScanLeavesTheFactsAndAReScanReplacesThem) {
  TestProgram test;
  test.WriteCatalog({MakeRecord("KEPT.DOC", 1)});
  ScanDisk5(test, kOldFiles, "old.img");
  ASSERT_EQ(test.Run(AddOrUpdateDisk).kind, RunResult::kReturned);
  CheckedFacts first = FactsHolding(test);
  ASSERT_EQ(first.disks.count(5), 1u);
  EXPECT_EQ(first.disks.at(5).facts.source, "old.img");
  EXPECT_EQ(first.disks.count(1), 0u);  // never scanned: unknown

  ScanDisk5(test, kNewFiles, "new.img");
  ASSERT_EQ(test.Run(AddOrUpdateDisk).kind, RunResult::kReturned);
  CheckedFacts second = FactsHolding(test);
  ASSERT_EQ(second.disks.count(5), 1u);
  EXPECT_EQ(second.disks.at(5).facts.source, "new.img");
  auto store = FactsStore::Open(test.folder.path(), FactsStore::Mode::kRead);
  std::vector<std::string> stored;
  store->ForEachFile([&](const StoredFile& file) {
    stored.push_back(std::to_string(file.disk) + " " + file.file.name);
  });
  EXPECT_EQ(stored,
            (std::vector<std::string>{"5 NEW1.TXT", "5 NEW2.TXT", "5 N3.TXT"}));
}

// A device's files are read whole only when asked; an image's always.
TEST(ScanFacts, ADeviceIsReadForItsContentsOnlyWhenAsked) {
  struct Case {
    bool device;
    bool device_contents;
    bool contents_read;
  };
  for (const Case c : {Case{false, false, true}, Case{true, false, false},
                       Case{true, true, true}}) {
    TestProgram test;
    test.WriteCatalog({MakeRecord("KEPT.DOC", 1)});
    test.program.values().device_contents = c.device_contents;
    if (c.device) test.drives.devices.insert('A');
    test.drives.listings['A'] = kNewFiles;
    test.terminal.Line("5").Line("A");
    ASSERT_EQ(test.Run(AddOrUpdateDisk).kind, RunResult::kReturned);
    ASSERT_EQ(test.drives.read_disks.size(), 1u);
    EXPECT_EQ(test.drives.read_disks[0].second, c.contents_read)
        << c.device << c.device_contents;
  }
}

// A FAT that cannot be read is the drive's error, as an unreadable root
// directory is: the retry prompt, and the disk is added once it reads.
TEST(ScanFacts, AnUnreadableFatIsTheDrivesError) {
  TestProgram test;
  test.WriteCatalog({MakeRecord("KEPT.DOC", 1)});
  test.drives.disk_errors = {57};
  test.drives.listings['A'] = kNewFiles;
  test.terminal.Line("5").Line("A").Type("R");
  ASSERT_EQ(test.Run(AddOrUpdateDisk).kind, RunResult::kReturned);
  EXPECT_EQ(test.drives.read_disks.size(), 2u);
  EXPECT_EQ(test.ReadCatalog().size(), 4u);
}

// A database that cannot be used changes nothing of the catalogue's bytes.
TEST(ScanFacts, ADamagedDatabaseIsSetAsideAndTheCatalogueWritten) {
  TestProgram reference;
  reference.WriteCatalog({MakeRecord("KEPT.DOC", 1)});
  ScanDisk5(reference, kNewFiles, "new.img");
  ASSERT_EQ(reference.Run(AddOrUpdateDisk).kind, RunResult::kReturned);

  TestProgram test;
  test.WriteCatalog({MakeRecord("KEPT.DOC", 1)});
  test.WriteFile(kFactsFile, std::string(4096, 'x'));
  ScanDisk5(test, kNewFiles, "new.img");
  ASSERT_EQ(test.Run(AddOrUpdateDisk).kind, RunResult::kReturned);
  EXPECT_EQ(test.ReadFile(kCatalogFile), reference.ReadFile(kCatalogFile));
  EXPECT_EQ(test.ReadFile(kDamagedFactsFile), std::string(4096, 'x'));
  EXPECT_EQ(FactsHolding(test).disks.count(5), 1u);
}

// A folder that refuses writes: the scan fails, and no facts are written.
TEST(ScanFacts, AFolderThatRefusesWritesGetsNoFacts) {
  FaultInjectionHostFiles* layer = nullptr;
  TestProgram test(InjectFaults(layer));
  test.WriteCatalog({MakeRecord("KEPT.DOC", 1)});
  layer->RefuseWrites(EROFS);
  ScanDisk5(test, kNewFiles, "new.img");
  EXPECT_EQ(test.Run(AddOrUpdateDisk).kind, RunResult::kExited);
  EXPECT_EQ(test.ReadCatalog().size(), 1u);
  EXPECT_FALSE(test.FileExists(kFactsFile));
}

// Disk 5's old names in another order, with other sizes and from another
// image: the same fingerprint, other facts, and another catalogue.
const std::vector<std::string> kOldFilesReordered = {"OLD2.TXT", "OLD1.TXT"};

DiskFacts RewrittenFacts() {
  DiskFacts facts = FactsOf(kOldFilesReordered, "new.img");
  for (FileFacts& file : facts.files) file.size += 1000;
  return facts;
}

// vorplex add --disk 5 over drive A, which holds `names`.
void AddDisk5OnTheCommandLine(TestProgram& test,
                              const std::vector<std::string>& names,
                              DiskFacts facts) {
  test.drives.listings['A'] = names;
  test.drives.disks['A'] = std::move(facts);
  RunCommand(test.program, [&](CommandContext& context, CommandOutput& out) {
    CommandRequest request;
    request.command = Command::kAdd;
    request.numbering = DiskNumbering::kFromFirst;
    request.first_disk = 5;
    request.paths = {"new.img"};
    AddCommand(context, out, request, test.drives);
  });
}

void RemoveDisk5(TestProgram& test) {
  RunCommand(test.program, [](CommandContext& context, CommandOutput& out) {
    CommandRequest request;
    request.command = Command::kRemove;
    request.removed = {5};
    RemoveCommand(context, out, request);
  });
}

// A run that changes disk 5's records after a scan of kOldFiles from
// old.img.
struct Change {
  const char* name;
  std::function<void(TestProgram&)> run;
  bool removes = false;
};

const Change kChanges[] = {
    {"menu scan, other names",
     [](TestProgram& test) {
       ScanDisk5(test, kNewFiles, "new.img");
       test.Run(AddOrUpdateDisk);
     }},
    {"menu scan, the same names",
     [](TestProgram& test) {
       test.drives.listings['A'] = kOldFilesReordered;
       test.drives.disks['A'] = RewrittenFacts();
       test.terminal.Line("5").Line("A");
       test.Run(AddOrUpdateDisk);
     }},
    {"add, the same names",
     [](TestProgram& test) {
       AddDisk5OnTheCommandLine(test, kOldFilesReordered, RewrittenFacts());
     }},
    {"remove", RemoveDisk5, true},
};

// The facts a reader takes from the catalogue and the database of `test`'s
// folder. After a removal, disk 5's old names are put back in the reader's
// catalogue, as a later run whose facts were not kept would: the facts
// the removal left must not describe them.
CheckedFacts FactsLeftIn(TestProgram& test, bool removed) {
  TestProgram reader;
  std::vector<CatalogRecord> records = test.ReadCatalog();
  if (removed && records.size() == 1) {
    for (const std::string& name : kOldFiles) {
      records.push_back(MakeRecord(name, 5));
    }
  }
  reader.WriteCatalog(records);
  for (const std::string& name :
       {std::string(kFactsFile), std::string(kFactsFile) + "-wal"}) {
    if (test.FileExists(name)) reader.WriteFile(name, test.ReadFile(name));
  }
  return FactsHolding(reader);
}

// An add given up when the catalogue's copy cannot be written or synced:
// the catalogue is left as it was, and so are the facts that hold for it.
TEST(ScanFacts, AnAddGivenUpLeavesTheOldFactsHolding) {
  for (const HostCall call : {HostCall::kWrite, HostCall::kSync}) {
    FaultInjectionHostFiles* layer = nullptr;
    TestProgram test(InjectFaults(layer));
    test.WriteCatalog({MakeRecord("KEPT.DOC", 1)});
    ScanDisk5(test, kOldFiles, "old.img");
    ASSERT_EQ(test.Run(AddOrUpdateDisk).kind, RunResult::kReturned);
    const std::string before = test.ReadFile(kCatalogFile);
    layer->FailCall(call, 1, call == HostCall::kWrite ? ENOSPC : EIO);
    AddDisk5OnTheCommandLine(test, kOldFilesReordered, RewrittenFacts());
    ASSERT_EQ(test.ReadFile(kCatalogFile), before);
    CheckedFacts checked = FactsHolding(test);
    ASSERT_EQ(checked.disks.count(5), 1u) << "the marks were not taken back";
    EXPECT_EQ(checked.disks.at(5).facts.source, "old.img");
  }
}

// A run cut off at every call to the host's files, as a kill leaves the
// folder, and then a power loss: the facts of disk 5 that a reader takes
// are those of the records the catalogue holds; once the catalogue holds
// the new records, the old facts are unknown until the commit.
TEST(ScanFacts, ARunCutOffNeverLeavesFactsOfOtherRecordsHolding) {
  for (const Change& change : kChanges) {
    std::string before;
    std::string after;
    for (int cut = 1;; ++cut) {
      SCOPED_TRACE(std::string(change.name) + ", cut at call " +
                   std::to_string(cut));
      FaultInjectionHostFiles* layer = nullptr;
      TestProgram test(InjectFaults(layer));
      test.WriteCatalog({MakeRecord("KEPT.DOC", 1)});
      ScanDisk5(test, kOldFiles, "old.img");
      ASSERT_EQ(test.Run(AddOrUpdateDisk).kind, RunResult::kReturned);
      before = test.ReadFile(kCatalogFile);
      layer->CrashAtCall(cut);
      bool crashed = false;
      try {
        change.run(test);
      } catch (const SimulatedCrash&) {
        crashed = true;
      }
      test.terminal.DropKeysLeft();
      if (!crashed) {
        after = test.ReadFile(kCatalogFile);
        ASSERT_NE(after, before);
        CheckedFacts checked = FactsLeftIn(test, change.removes);
        if (change.removes) {
          EXPECT_EQ(checked.disks.count(5), 0u);
        } else {
          ASSERT_EQ(checked.disks.count(5), 1u);
          EXPECT_EQ(checked.disks.at(5).facts.source, "new.img");
        }
        break;
      }
      for (const bool power_lost : {false, true}) {
        SCOPED_TRACE(power_lost ? "after the power loss" : "as killed");
        if (power_lost) layer->PowerLoss();
        CheckedFacts checked = FactsLeftIn(test, change.removes);
        if (test.ReadFile(kCatalogFile) != before) {
          EXPECT_EQ(checked.disks.count(5), 0u) << "stale facts taken as true";
        } else if (checked.disks.contains(5)) {
          EXPECT_EQ(checked.disks.at(5).facts.source, "old.img");
        }
      }
    }
    EXPECT_FALSE(after.empty()) << change.name << " never ran to its end";
  }
}

}  // namespace
}  // namespace vorplex::testing
