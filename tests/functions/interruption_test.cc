// Every function that writes the catalogue: a re-scan and an add of a new
// number through the menu, a run of the command line's add over three
// paths (one that cannot be read), a sort with its replacement of the
// catalogue through the menu and through `vorplex duplicates`, and an edit
// of a record, each cut off at every host call (as a kill leaves the
// folder, and again after a power loss) and at many points by SIGKILL:
// VORPLEX.DBF is always whole, the old one or the new one, a changed
// catalogue always has its re-sort flag, an unsorted one keeps it, no
// diskette is in by halves, and the next run finishes the work.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/command_context.h"
#include "app/command_output.h"
#include "app/command_request.h"
#include "app/commands.h"
#include "catalog/records.h"
#include "functions/add_or_update_disk.h"
#include "functions/duplicate_finder.h"
#include "functions/record_editor.h"
#include "platform/base/numbered_error.h"
#include "platform/drives/drive_map.h"
#include "support/command_in_session.h"
#include "support/fault_injection_host_files.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

constexpr int16_t kPurgedDisk = 5;
// A catalogue the sort reads in two blocks, on workers where the host reads
// from several threads: a cut may land on a worker's read.
constexpr int kSortedRecords = 5000;

// A catalogue of `count` records with distinct names in falling order, one
// in every `purged_every` on the purged disk.
std::vector<CatalogRecord> Catalog(int count, int purged_every) {
  std::vector<CatalogRecord> records;
  for (int i = 0; i < count; ++i) {
    std::string number = std::to_string(count - i);
    std::string name =
        "F" + std::string(6 - number.size(), '0') + number + ".TXT";
    int16_t disk =
        i % purged_every == 1 ? kPurgedDisk : static_cast<int16_t>(i % 50 + 10);
    records.push_back(MakeRecord(name, disk));
  }
  return records;
}

std::vector<CatalogRecord> Without(std::vector<CatalogRecord> records,
                                   int16_t disk) {
  std::erase_if(records, [&](const CatalogRecord& record) {
    return record.disk_number == disk;
  });
  return records;
}

std::vector<CatalogRecord> Sorted(std::vector<CatalogRecord> records) {
  std::sort(records.begin(), records.end(),
            [](const CatalogRecord& a, const CatalogRecord& b) {
              return a.Encode() < b.Encode();
            });
  return records;
}

std::vector<CatalogRecord> With(std::vector<CatalogRecord> records,
                                int16_t disk,
                                const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    records.push_back(MakeRecord(name, disk));
  }
  return records;
}

const std::vector<std::string> kNewFiles = {"NEW1.TXT", "NEW2.TXT", "NEW3.TXT"};

// One piece of work on the catalogue: its keys, the routine, and the
// catalogue before and after it.
struct Work {
  const char* name;
  std::vector<CatalogRecord> before;
  std::vector<CatalogRecord> after;
  std::function<void(TestProgram&)> prepare;
  std::function<void(Session&)> routine;
  // Whether the work adds records, so that its catalogue needs the flag.
  bool adds = true;
  // Whether the flag is set before, so that it must stay set.
  bool flagged_before = false;
  // The records of the catalogue that the SIGKILL table cuts at many
  // points: a sort's catalogue is read in more than one block.
  int killed_records = 3000;
};

void PrintTo(const Work& work, std::ostream* out) { *out << work.name; }

// Whether the folder of `test` is a state `work` may leave when cut off:
// the old catalogue, or the new one with the re-sort flag set.
bool Acceptable(const Work& work, const TestProgram& test) {
  const std::string catalog = test.ReadFile(kCatalogFile);
  const bool flagged = test.ReadFile(kResortFlagFile).starts_with("NEW");
  if (catalog == CatalogBytes(work.before)) {
    return flagged || !work.flagged_before;
  }
  if (catalog != CatalogBytes(work.after)) return false;
  return flagged || !work.adds;
}

// Menu function 2 on disk 5, which the catalogue holds.
Work RescanWork(int count) {
  Work work{"RescanInTheMenu", Catalog(count, 4), {}, nullptr, AddOrUpdateDisk};
  work.after = With(Without(work.before, kPurgedDisk), kPurgedDisk, kNewFiles);
  work.prepare = [](TestProgram& test) {
    test.drives.listings['A'] = kNewFiles;
    test.terminal.Line(std::to_string(kPurgedDisk)).Line("A");
  };
  return work;
}

// Menu function 2 on disk 99, which is new.
Work AddWork(int count) {
  Work work{"AddInTheMenu", Catalog(count, 4), {}, nullptr, AddOrUpdateDisk};
  work.after = With(work.before, 99, kNewFiles);
  work.prepare = [](TestProgram& test) {
    test.drives.listings['A'] = kNewFiles;
    test.terminal.Line("99").Line("A");
  };
  return work;
}

// The same on a catalogue whose flag is set already: it stays set.
Work RescanWithTheFlagSetWork(int count) {
  Work work = RescanWork(count);
  work.name = "RescanWithTheFlagSet";
  work.flagged_before = true;
  work.prepare = [](TestProgram& test) {
    test.WriteFile(kResortFlagFile, "NEW         ");
    test.drives.listings['A'] = kNewFiles;
    test.terminal.Line(std::to_string(kPurgedDisk)).Line("A");
  };
  return work;
}

// A drive whose listing is that of the path mapped to it; the path "BAD"
// cannot be read.
class PathDrives : public DriveMap {
 public:
  std::vector<std::string> ListRootFiles(char /*drive*/) override {
    if (path_ == "BAD") RaiseError(57);
    return listings_.at(path_);
  }
  DiskFacts ReadDisk(char drive, bool contents) override {
    DiskFacts facts;
    facts.contents_read = contents;
    for (std::string& name : ListRootFiles(drive)) {
      facts.files.push_back(FileNamed(std::move(name)));
    }
    return facts;
  }
  void MapDrive(char /*drive*/, std::string path) override {
    path_ = std::move(path);
  }

 private:
  std::map<std::string, std::vector<std::string>> listings_ = {
      {"ONE", kNewFiles}, {"THREE", {"LAST.DOC", "LAST.EXE"}}};
  std::string path_;
};

// vorplex add --disk 12 ONE BAD THREE: disks 12 and 14 replaced, the old
// records of disk 13 kept.
void AddThreePaths(Session& program) {
  RunCommand(program, [](CommandContext& context, CommandOutput& output) {
    CommandRequest request;
    request.command = Command::kAdd;
    request.numbering = DiskNumbering::kFromFirst;
    request.first_disk = 12;
    request.paths = {"ONE", "BAD", "THREE"};
    PathDrives drives;
    AddCommand(context, output, request, drives);
  });
}

Work CommandLineWork(int count) {
  Work work{"AddOnTheCommandLine",
            Catalog(count, 4),
            {},
            [](TestProgram&) {},
            AddThreePaths};
  work.after = With(With(Without(Without(work.before, 12), 14), 12, kNewFiles),
                    14, {"LAST.DOC", "LAST.EXE"});
  return work;
}

// Menu function 3 with a sort pending: until the sorted copy is the
// catalogue, the flag stays set.
Work SortWork(int count) {
  Work work{"SortAndReplace",
            Catalog(count, 1000000),
            {},
            nullptr,
            DuplicateFinder,
            false,
            true};
  work.after = Sorted(work.before);
  work.prepare = [](TestProgram& test) {
    test.WriteFile(kResortFlagFile, "NEW         ");
    test.terminal.Line("N").Type("k");
  };
  work.killed_records = 8000;
  return work;
}

// vorplex duplicates with a sort pending.
Work DuplicatesCommandWork(int count) {
  Work work = SortWork(count);
  work.name = "DuplicatesOnTheCommandLine";
  work.routine = [](Session& program) {
    RunCommand(program, [](CommandContext& context, CommandOutput& output) {
      DuplicatesCommand(context, output, ExportFormat::kText);
    });
  };
  work.prepare = [](TestProgram& test) {
    test.WriteFile(kResortFlagFile, "NEW         ");
  };
  return work;
}

// Menu function 4: the description of record 2 rewritten in its place, on
// a catalogue whose flag is set and stays set.
Work EditWork(int count) {
  Work work{"EditARecord", Catalog(count, 4), {}, nullptr, RecordEditor, false,
            true};
  work.after = work.before;
  work.after[1].description = FieldText<40>("CHANGED");
  work.prepare = [](TestProgram& test) {
    test.WriteFile(kResortFlagFile, "NEW         ");
    test.terminal.Type("ND").Line("changed").Press(keys::kEsc);
  };
  return work;
}

// The work named `name` over a catalogue of `count` records.
Work WorkOf(const std::string& name, int count) {
  if (name == "RescanInTheMenu") return RescanWork(count);
  if (name == "AddInTheMenu") return AddWork(count);
  if (name == "RescanWithTheFlagSet") return RescanWithTheFlagSetWork(count);
  if (name == "AddOnTheCommandLine") return CommandLineWork(count);
  if (name == "DuplicatesOnTheCommandLine") return DuplicatesCommandWork(count);
  if (name == "EditARecord") return EditWork(count);
  return SortWork(count);
}

// Copies the data files of `from` into the folder of `to`.
void CopyFiles(const TempFolder& from, const TempFolder& to) {
  for (const auto& entry : std::filesystem::directory_iterator(from.path())) {
    std::filesystem::copy_file(
        entry.path(),
        std::filesystem::path(to.path()) / entry.path().filename(),
        std::filesystem::copy_options::overwrite_existing);
  }
}

// The next run over the files `cut_off` left: it ends normally and leaves
// the catalogue the work was to give.
void ExpectNextRunFinishes(const Work& work, const TempFolder& cut_off) {
  TestProgram next;
  CopyFiles(cut_off, next.folder);
  work.prepare(next);
  RunResult result = next.Run(work.routine);
  EXPECT_EQ(result.kind, RunResult::kReturned);
  EXPECT_TRUE(next.ReadFile(kCatalogFile) == CatalogBytes(work.after))
      << "the next run did not finish " << work.name;
}

// The number of host calls one uninterrupted run of `work` makes. Work
// that has ended survives a power loss.
int CallsOfOneRun(const Work& work) {
  FaultInjectionHostFiles* layer = nullptr;
  TestProgram test(InjectFaults(layer));
  test.WriteCatalog(work.before);
  work.prepare(test);
  EXPECT_EQ(test.Run(work.routine).kind, RunResult::kReturned);
  EXPECT_TRUE(test.ReadFile(kCatalogFile) == CatalogBytes(work.after))
      << work.name << " did not give the catalogue it should";
  const int calls = layer->total_calls();
  layer->PowerLoss();
  EXPECT_TRUE(test.ReadFile(kCatalogFile) == CatalogBytes(work.after))
      << "the ended " << work.name << " was undone by a power loss";
  return calls;
}

class Interruption : public ::testing::TestWithParam<Work> {};

TEST_P(Interruption, AKillOrAPowerLossAtAnyCallLeavesAWholeCatalogue) {
  const Work& work = GetParam();
  const int calls = CallsOfOneRun(work);
  ASSERT_GT(calls, 0);
  for (int cut = 1; cut <= calls; ++cut) {
    SCOPED_TRACE("cut off at host call " + std::to_string(cut));
    FaultInjectionHostFiles* layer = nullptr;
    TestProgram test(InjectFaults(layer));
    test.WriteCatalog(work.before);
    work.prepare(test);
    layer->CrashAtCall(cut);
    EXPECT_THROW(test.Run(work.routine), SimulatedCrash);
    test.terminal.DropKeysLeft();
    EXPECT_TRUE(Acceptable(work, test)) << "as the kill left it";
    layer->PowerLoss();

    ASSERT_TRUE(test.FileExists(kCatalogFile));
    EXPECT_TRUE(Acceptable(work, test)) << "after the power loss";
    ExpectNextRunFinishes(work, test.folder);
  }
}

TEST_P(Interruption, ASigkillAtManyPointsLeavesAWholeCatalogue) {
  // Larger than the power-loss catalogue; cut at 16 points spread over the
  // run and at its last calls.
  const Work& small = GetParam();
  Work work = WorkOf(small.name, small.killed_records);
  const int calls = CallsOfOneRun(work);
  std::vector<int> cuts;
  for (int i = 1; i <= 16; ++i) cuts.push_back(1 + calls * i / 17);
  for (int back = 0; back < 4; ++back) cuts.push_back(calls - back);

  for (int cut : cuts) {
    SCOPED_TRACE("killed at host call " + std::to_string(cut));
    FaultInjectionHostFiles* layer = nullptr;
    TestProgram test(InjectFaults(layer));
    test.WriteCatalog(work.before);
    std::fflush(nullptr);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      work.prepare(test);
      layer->CrashAtCall(cut);
      try {
        test.Run(work.routine);
      } catch (const SimulatedCrash&) {
        ::raise(SIGKILL);
      }
      ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "status " << status;

    ASSERT_TRUE(test.FileExists(kCatalogFile));
    EXPECT_TRUE(Acceptable(work, test));
    ExpectNextRunFinishes(work, test.folder);
  }
}

std::string WorkName(const ::testing::TestParamInfo<Work>& param_info) {
  return std::string(param_info.param.name);
}

INSTANTIATE_TEST_SUITE_P(
    Works, Interruption,
    ::testing::Values(RescanWork(24), RescanWithTheFlagSetWork(24), AddWork(24),
                      CommandLineWork(24), SortWork(kSortedRecords),
                      DuplicatesCommandWork(kSortedRecords), EditWork(24)),
    WorkName);

// A disk that fills up at any write of the work, or a sync that fails,
// given up at the prompt or the report: the old catalogue with the flag as
// it was, or the new one with its flag, and no partial copy left behind.
// (A record the editor rewrites in place keeps what a failed write wrote:
// see the editor's own tests.)
class WriteFault : public ::testing::TestWithParam<Work> {};

TEST_P(WriteFault, AFailedWriteOrSyncLeavesTheFlagWithItsCatalogue) {
  const Work& work = GetParam();
  struct Fault {
    HostCall call;
    int host_errno;
  };
  for (const Fault fault :
       {Fault{HostCall::kWrite, ENOSPC}, Fault{HostCall::kSync, EIO}}) {
    int calls = 0;
    {
      FaultInjectionHostFiles* layer = nullptr;
      TestProgram test(InjectFaults(layer));
      test.WriteCatalog(work.before);
      work.prepare(test);
      ASSERT_EQ(test.Run(work.routine).kind, RunResult::kReturned);
      calls = layer->calls(fault.call);
    }
    ASSERT_GT(calls, 0);
    for (int nth = 1; nth <= calls; ++nth) {
      SCOPED_TRACE((fault.call == HostCall::kWrite ? "no room at write "
                                                   : "failed sync ") +
                   std::to_string(nth));
      FaultInjectionHostFiles* layer = nullptr;
      TestProgram test(InjectFaults(layer));
      test.WriteCatalog(work.before);
      work.prepare(test);
      const bool flag_before = test.FileExists(kResortFlagFile);
      const std::string flag_bytes = test.ReadFile(kResortFlagFile);
      test.terminal.Press(keys::kEsc);
      layer->FailCall(fault.call, nth, fault.host_errno, 7);
      test.Run(work.routine);
      test.terminal.DropKeysLeft();

      const std::string catalog = test.ReadFile(kCatalogFile);
      if (catalog == CatalogBytes(work.before)) {
        EXPECT_EQ(test.FileExists(kResortFlagFile), flag_before);
        EXPECT_EQ(test.ReadFile(kResortFlagFile), flag_bytes);
      } else {
        EXPECT_EQ(catalog, CatalogBytes(work.after));
        EXPECT_EQ(test.ReadFile(kResortFlagFile),
                  work.adds ? "NEW         " : "");
      }
      EXPECT_FALSE(test.FileExists(kCompactionFile));
      EXPECT_FALSE(test.FileExists(kSortOutputFile));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Works, WriteFault,
    ::testing::Values(RescanWork(24), RescanWithTheFlagSetWork(24), AddWork(24),
                      CommandLineWork(24), SortWork(kSortedRecords),
                      DuplicatesCommandWork(kSortedRecords)),
    WorkName);

}  // namespace
}  // namespace vorplex::testing
