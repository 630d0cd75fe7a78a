// A purge with compaction and a sort with its replacement of the catalogue,
// cut off at every point by a power loss and at many points by SIGKILL:
// VORPLEX.DBF is always whole, the old one or the new one, and the next run
// finishes the work.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "catalog/records.h"
#include "functions/add_or_update_disk.h"
#include "functions/duplicate_finder.h"
#include "support/fault_injection_host_files.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

constexpr int16_t kPurgedDisk = 5;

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

// One piece of work on the catalogue: its keys, the routine, and the
// catalogue before and after it.
struct Work {
  const char* name;
  std::vector<CatalogRecord> before;
  std::vector<CatalogRecord> after;
  std::function<void(TestProgram&)> prepare;
  std::function<void(Session&)> routine;
  // Whether `catalog` is a state this work may leave when cut off.
  std::function<bool(const std::string& catalog)> acceptable;
};

void PrintTo(const Work& work, std::ostream* out) { *out << work.name; }

Work PurgeWork(int count) {
  Work work{"purge", Catalog(count, 4), {}, nullptr, AddOrUpdateDisk, nullptr};
  work.after = Without(work.before, kPurgedDisk);
  work.prepare = [](TestProgram& test) {
    test.terminal.Line(std::to_string(kPurgedDisk)).Line("A");
  };
  work.acceptable = [old = CatalogBytes(work.before),
                     purged =
                         CatalogBytes(work.after)](const std::string& catalog) {
    return catalog == old || catalog == purged;
  };
  return work;
}

Work SortWork(int count) {
  Work work{"sort",  Catalog(count, 1000000), {},
            nullptr, DuplicateFinder,         nullptr};
  work.after = Sorted(work.before);
  work.prepare = [](TestProgram& test) {
    test.WriteFile(kResortFlagFile, "NEW         ");
    test.terminal.Line("N").Type("k");
  };
  work.acceptable = [old = CatalogBytes(work.before),
                     sorted =
                         CatalogBytes(work.after)](const std::string& catalog) {
    return catalog == old || catalog == sorted;
  };
  return work;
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
  EXPECT_EQ(next.ReadFile(kCatalogFile), CatalogBytes(work.after));
}

// The number of host calls one uninterrupted run of `work` makes. Work
// that has ended survives a power loss.
int CallsOfOneRun(const Work& work) {
  FaultInjectionHostFiles* layer = nullptr;
  TestProgram test(InjectFaults(layer));
  test.WriteCatalog(work.before);
  work.prepare(test);
  EXPECT_EQ(test.Run(work.routine).kind, RunResult::kReturned);
  EXPECT_EQ(test.ReadFile(kCatalogFile), CatalogBytes(work.after));
  const int calls = layer->total_calls();
  layer->PowerLoss();
  EXPECT_EQ(test.ReadFile(kCatalogFile), CatalogBytes(work.after))
      << "the ended " << work.name << " was undone by a power loss";
  return calls;
}

class Interruption : public ::testing::TestWithParam<Work> {};

TEST_P(Interruption, APowerLossAtAnyCallLeavesAWholeCatalogue) {
  const Work& work = GetParam();
  const int calls = CallsOfOneRun(work);
  ASSERT_GT(calls, 0);
  for (int cut = 1; cut <= calls; ++cut) {
    SCOPED_TRACE("power lost at host call " + std::to_string(cut));
    FaultInjectionHostFiles* layer = nullptr;
    TestProgram test(InjectFaults(layer));
    test.WriteCatalog(work.before);
    work.prepare(test);
    layer->CrashAtCall(cut);
    EXPECT_THROW(test.Run(work.routine), SimulatedCrash);
    test.terminal.DropKeysLeft();
    layer->PowerLoss();

    ASSERT_TRUE(test.FileExists(kCatalogFile));
    EXPECT_TRUE(work.acceptable(test.ReadFile(kCatalogFile)));
    ExpectNextRunFinishes(work, test.folder);
  }
}

TEST_P(Interruption, ASigkillAtManyPointsLeavesAWholeCatalogue) {
  // Larger than the power-loss catalogue; cut at 16 points spread over the
  // run and at its last calls.
  const Work& small = GetParam();
  Work work =
      std::string(small.name) == "purge" ? PurgeWork(3000) : SortWork(8000);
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
    EXPECT_TRUE(work.acceptable(test.ReadFile(kCatalogFile)));
    ExpectNextRunFinishes(work, test.folder);
  }
}

INSTANTIATE_TEST_SUITE_P(Works, Interruption,
                         ::testing::Values(PurgeWork(24), SortWork(24)),
                         [](const ::testing::TestParamInfo<Work>& param_info) {
                           return std::string(param_info.param.name) == "purge"
                                      ? "PurgeWithCompaction"
                                      : "SortAndReplace";
                         });

// A sort cut off at any call leaves either the sorted catalogue or the old
// one with the re-sort flag still set, so that the next run sorts.
TEST(SortInterruption, TheFlagStaysUntilTheSortedCatalogueIsInPlace) {
  const Work work = SortWork(24);
  const int calls = CallsOfOneRun(work);
  for (int cut = 1; cut <= calls; ++cut) {
    SCOPED_TRACE("killed at host call " + std::to_string(cut));
    FaultInjectionHostFiles* layer = nullptr;
    TestProgram test(InjectFaults(layer));
    test.WriteCatalog(work.before);
    work.prepare(test);
    layer->CrashAtCall(cut);
    EXPECT_THROW(test.Run(work.routine), SimulatedCrash);
    test.terminal.DropKeysLeft();
    if (test.ReadFile(kCatalogFile) != CatalogBytes(work.after)) {
      EXPECT_EQ(test.ReadFile(kResortFlagFile).substr(0, 3), "NEW");
    }
  }
}

}  // namespace
}  // namespace vorplex::testing
