// `vorplex duplicates` with a sort pending and `vorplex list`, over a
// catalogue large enough for their reads to run on worker threads, with a
// read that fails at the n-th call wherever it lands: a read that fails
// once on a worker is made again and the results stay exact; reads that
// keep failing end the command with the old catalogue and its flag, or the
// sorted one, and a listing of whole lines only.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "app/command_context.h"
#include "app/command_output.h"
#include "app/commands.h"
#include "catalog/block_pass.h"
#include "catalog/records.h"
#include "support/fault_injection_host_files.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

// Three blocks of the sort's reads and three runs of the listing.
constexpr int kRecords = 10000;
constexpr int kWorkerBlocks = 3;
constexpr char kSetFlag[] = "NEW         ";

// Names in falling order, so that the sort moves every record, and a twin
// with another extension for every thousandth, so that there are pairs.
std::vector<CatalogRecord> Catalogue() {
  std::vector<CatalogRecord> records;
  for (int i = kRecords; i > 0; --i) {
    std::string digits = std::to_string(i);
    std::string base = "F" + std::string(6 - digits.size(), '0') + digits;
    records.push_back(MakeRecord(base + ".TXT", static_cast<int16_t>(i % 50)));
    if (i % 1000 == 0) records.push_back(MakeRecord(base + ".DOC", 77));
  }
  return records;
}

std::vector<CatalogRecord> Sorted(std::vector<CatalogRecord> records) {
  std::sort(records.begin(), records.end(),
            [](const CatalogRecord& a, const CatalogRecord& b) {
              return a.Encode() < b.Encode();
            });
  return records;
}

// A file in memory that the command writes into.
class MemoryFile {
 public:
  MemoryFile() : fd_(::memfd_create("output", MFD_CLOEXEC)) {}
  ~MemoryFile() { ::close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  int fd() const { return fd_; }
  std::string Bytes() const {
    std::string bytes(static_cast<size_t>(::lseek(fd_, 0, SEEK_END)), '\0');
    const ssize_t got = ::pread(fd_, bytes.data(), bytes.size(), 0);
    bytes.resize(got < 0 ? 0 : static_cast<size_t>(got));
    return bytes;
  }

 private:
  int fd_;
};

// One command over the catalogue, and the reads of it that land on the
// worker threads.
struct ReadWork {
  const char* name;
  std::function<int(CommandContext&, CommandOutput&)> command;
  bool sorts;
  int first_worker_read;  // from 1; kWorkerBlocks of them
};

// What a run left.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  std::string catalog;
  bool flagged = false;
  bool copy_left = false;
  int reads = 0;
};

Outcome RunWork(const ReadWork& work,
                const std::function<void(FaultInjectionHostFiles&)>& plan) {
  FaultInjectionHostFiles* layer = nullptr;
  TestProgram test(InjectFaults(layer));
  test.WriteCatalog(Catalogue());
  if (work.sorts) test.WriteFile(kResortFlagFile, kSetFlag);
  plan(*layer);
  Outcome outcome;
  MemoryFile out;
  MemoryFile err;
  {
    CommandContext context(*layer);
    // The catalogue is small for the tests: its passes still take workers.
    context.files().set_records_for_workers(1);
    CommandOutput output(out.fd(), err.fd());
    outcome.status = work.command(context, output);
  }
  outcome.reads = layer->calls(HostCall::kRead);
  outcome.out = out.Bytes();
  outcome.err = err.Bytes();
  outcome.catalog = test.ReadFile(kCatalogFile);
  outcome.flagged = test.ReadFile(kResortFlagFile).starts_with("NEW");
  outcome.copy_left = test.FileExists(kSortOutputFile);
  return outcome;
}

// The command reads the flag first, then the sort reads the catalogue's
// blocks on workers; the scan for pairs reads after the replacement.
const ReadWork kWorks[] = {
    {"DuplicatesWithASortPending",
     [](CommandContext& context, CommandOutput& output) {
       return DuplicatesCommand(context, output, ExportFormat::kText);
     },
     true, 2},
    {"List",
     [](CommandContext& context, CommandOutput& output) {
       return ListCommand(context, output, ExportFormat::kText);
     },
     false, 1},
};

void PrintTo(const ReadWork& work, std::ostream* out) { *out << work.name; }

class WorkerReadFault : public ::testing::TestWithParam<ReadWork> {
 protected:
  void SetUp() override {
    clean_ = RunWork(GetParam(), [](FaultInjectionHostFiles&) {});
    ASSERT_EQ(clean_.status, 0) << clean_.err;
    ASSERT_TRUE(
        clean_.catalog ==
        CatalogBytes(GetParam().sorts ? Sorted(Catalogue()) : Catalogue()));
    ASSERT_FALSE(clean_.flagged);
  }
  Outcome clean_;
};

TEST_P(WorkerReadFault, AReadThatFailsOnceOnAWorkerIsMadeAgain) {
  const ReadWork& work = GetParam();
  // On one core the listing converts its runs on the program's thread.
  if (!work.sorts && UsableCores() < 2) {
    GTEST_SKIP() << "one usable core: the listing has no workers";
  }
  for (int nth = 1; nth <= clean_.reads; ++nth) {
    SCOPED_TRACE("read " + std::to_string(nth) + " fails");
    const Outcome failed = RunWork(work, [nth](FaultInjectionHostFiles& layer) {
      layer.FailCall(HostCall::kRead, nth, EIO);
    });
    const bool on_a_worker = nth >= work.first_worker_read &&
                             nth < work.first_worker_read + kWorkerBlocks;
    if (on_a_worker) {
      EXPECT_EQ(failed.status, 0) << failed.err;
      EXPECT_TRUE(failed.out == clean_.out);
      EXPECT_TRUE(failed.catalog == clean_.catalog);
      EXPECT_FALSE(failed.flagged);
      EXPECT_GT(failed.reads, clean_.reads);  // the failed one made again
    } else {
      // A read on the program's thread meets the command's trap.
      EXPECT_EQ(failed.status, 2);
      EXPECT_TRUE(
          failed.catalog == clean_.catalog ||
          (failed.catalog == CatalogBytes(Catalogue()) && failed.flagged));
    }
    EXPECT_FALSE(failed.copy_left);
  }
}

TEST_P(WorkerReadFault, ReadsThatKeepFailingLoseNothing) {
  const ReadWork& work = GetParam();
  for (int nth = 1; nth <= clean_.reads; ++nth) {
    SCOPED_TRACE("every read from read " + std::to_string(nth) + " fails");
    const Outcome failed = RunWork(work, [&](FaultInjectionHostFiles& layer) {
      for (int later = nth; later <= 2 * clean_.reads; ++later) {
        layer.FailCall(HostCall::kRead, later, EIO);
      }
    });
    EXPECT_EQ(failed.status, 2);
    EXPECT_NE(failed.err.find("(error 57)"), std::string::npos) << failed.err;
    // Whole lines of the listing, in order, up to the failed read.
    EXPECT_TRUE(clean_.out.starts_with(failed.out));
    EXPECT_TRUE(failed.out.empty() || failed.out.ends_with('\n'));
    if (failed.catalog != clean_.catalog) {
      EXPECT_TRUE(failed.catalog == CatalogBytes(Catalogue()));
      EXPECT_EQ(failed.flagged, work.sorts);
    }
    EXPECT_FALSE(failed.copy_left);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, WorkerReadFault, ::testing::ValuesIn(kWorks),
    [](const ::testing::TestParamInfo<ReadWork>& param_info) {
      return std::string(param_info.param.name);
    });

}  // namespace
}  // namespace vorplex::testing
