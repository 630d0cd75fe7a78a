// The program's command line on the workload, run as a process of its own
// (started directly, in the workload's folder), as a user runs it; the
// catalogue is put back outside the timing before every run.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_cases.h"
#include "bench_files.h"
#include "bench_image_forms.h"
#include "catalog/records.h"
#include "expected_results.h"
#include "process_run.h"

namespace vorplex::bench {
namespace {

constexpr int kAddedDisk = 7;

// vorplex duplicates with a pending sort, its output to /dev/null; then,
// untimed, the sorted catalogue is checked and the pairs it prints counted.
void DuplicatesCommand(benchmark::State& state, const Workload& workload) {
  const std::string folder = workload.folder.path();
  for (auto _ : state) {
    state.PauseTiming();
    workload.PutCatalogWithSortPending();
    SettleWrites();
    state.ResumeTiming();
    RunProcessInto({VORPLEX_BINARY, "duplicates"}, "/dev/null", folder);
  }
  Check(ReadWhole(workload.PathOf(kCatalogFile)) == workload.sorted, state,
        "the sorted catalogue differs from std::sort of its records");
  Check(!std::filesystem::exists(workload.PathOf(kResortFlagFile)), state,
        "the re-sort flag is still set");
  const std::string printed =
      RunProcess({VORPLEX_BINARY, "duplicates"}, 0, folder);
  const auto lines = std::count(printed.begin(), printed.end(), '\n');
  Check(lines == workload.pairs, state,
        "printed " + std::to_string(lines) + " pairs, expected " +
            std::to_string(workload.pairs));
  state.counters["pairs"] = static_cast<double>(lines);
  workload.PutCatalog();
}

double SecondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

// vorplex duplicates with a pending sort beside the least a durable
// replacement of the catalogue costs: dd of the same file into a new one,
// synced (conv=fsync), its input in the page cache as the program's is.
void DuplicatesBesideCopy(benchmark::State& state, const Workload& workload) {
  const std::string folder = workload.folder.path();
  const std::string copy = workload.PathOf("copy.dbf");
  double command = 0;
  double reference = 0;
  for (auto _ : state) {
    workload.PutCatalogWithSortPending();
    std::filesystem::remove(copy);
    SettleWrites();
    command = SecondsOf([&] {
      RunProcessInto({VORPLEX_BINARY, "duplicates"}, "/dev/null", folder);
    });
    SettleWrites();
    reference = SecondsOf([&] {
      RunProcess({"dd", "if=" + workload.PathOf(kCatalogFile), "of=" + copy,
                  "bs=4M", "conv=fsync", "status=none"});
    });
    state.SetIterationTime(command);
  }
  Check(ReadWhole(workload.PathOf(kCatalogFile)) == workload.sorted, state,
        "the sorted catalogue differs from std::sort of its records");
  Check(std::filesystem::file_size(copy) == workload.catalog.size(), state,
        "dd copied another size");
  state.counters["reference_s"] = reference;
  state.counters["ratio"] = command / reference;
  std::filesystem::remove(copy);
  workload.PutCatalog();
}

// vorplex add --disk 7 of the diskette at `image` into the workload's
// catalogue, which holds records of disk 7 that the add replaces.
void AddCommand(benchmark::State& state, const Workload& workload,
                const std::string& image,
                const std::vector<std::string>& names) {
  const std::string folder = workload.folder.path();
  const std::vector<std::string> replaced =
      NamesOnDisk(workload.catalog, kAddedDisk);
  const std::string line = std::to_string(kAddedDisk) + "\t" +
                           std::to_string(names.size()) + " added\t" +
                           std::to_string(replaced.size()) + " replaced\t" +
                           image + "\n";
  const uint64_t size = workload.catalog.size() +
                        (names.size() - replaced.size()) * kCatalogRecordLength;
  for (auto _ : state) {
    state.PauseTiming();
    workload.PutCatalog();
    std::filesystem::remove(workload.PathOf(kAddLogFile));
    std::filesystem::remove(workload.PathOf(kResortFlagFile));
    SettleWrites();
    state.ResumeTiming();
    const std::string printed = RunProcess(
        {VORPLEX_BINARY, "add", "--disk", std::to_string(kAddedDisk), image}, 0,
        folder);
    state.PauseTiming();
    Check(printed == line, state, "add printed " + printed);
    const std::string catalog = ReadWhole(workload.PathOf(kCatalogFile));
    Check(catalog.size() == size && NamesOnDisk(catalog, kAddedDisk) == names,
          state, "the add left other records");
    if (state.error_occurred()) break;
    state.ResumeTiming();
  }
  state.counters["replaced"] = static_cast<double>(replaced.size());
  workload.PutCatalog();
  std::filesystem::remove(workload.PathOf(kAddLogFile));
  std::filesystem::remove(workload.PathOf(kResortFlagFile));
}

}  // namespace

void AddCommandCases(const CaseAdder& add) {
  add("CommandDuplicates", DuplicatesCommand);
  add.self_timed("CommandDuplicatesBesideCopy", DuplicatesBesideCopy);
  // One 1.44 MB diskette as a plain image, ImageDisk and gzip: the last two
  // are decoded in the program's decoding child.
  auto forms = std::make_shared<DisketteForms>();
  for (const auto& form :
       {std::pair{"CommandAddPlain1440k", &forms->plain},
        std::pair{"CommandAddImageDisk1440k", &forms->image_disk},
        std::pair{"CommandAddGzip1440k", &forms->gzip}}) {
    const auto* path = form.second;
    add(form.first,
        [forms, path](benchmark::State& state, const Workload& workload) {
          AddCommand(state, workload, *path, forms->names);
        });
  }
}

}  // namespace vorplex::bench
