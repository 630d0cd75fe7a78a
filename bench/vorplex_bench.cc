// Benchmarks of the catalogue functions on generated catalogues of 32,767
// and 1,000,000 records, each beside the reference a user would compare it
// with, and the ratios between them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_terminal.h"
#include "catalog/records.h"
#include "catalog_generator.h"
#include "functions/duplicate_finder.h"
#include "functions/record_editor.h"
#include "functions/search_catalog.h"
#include "memory_meter.h"
#include "platform/host_files.h"
#include "platform/printer_port.h"
#include "printouts/listing_printout.h"
#include "shell/error_handlers.h"
#include "shell/program.h"
#include "support/test_program.h"

namespace vorplex::bench {
namespace {

constexpr char kSearchText[] = "GAM";

void WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    output.append(buffer, got);
  }
  ::pclose(pipe);
  return output;
}

using Image = std::array<uint8_t, kCatalogRecordLength>;

std::vector<Image> Images(const std::string& catalog) {
  std::vector<Image> images(catalog.size() / kCatalogRecordLength);
  std::memcpy(images.data(), catalog.data(),
              images.size() * kCatalogRecordLength);
  return images;
}

int64_t CountMatches(const std::string& catalog, std::string_view text) {
  int64_t matches = 0;
  for (size_t at = 0; at + kCatalogRecordLength <= catalog.size();
       at += kCatalogRecordLength) {
    std::string_view record(catalog.data() + at, kCatalogRecordLength);
    if (record.substr(14, 40).find(text) != std::string_view::npos ||
        record.substr(0, 12).find(text) != std::string_view::npos) {
      ++matches;
    }
  }
  return matches;
}

// One catalogue size with its files in a folder of its own.
struct Workload {
  explicit Workload(int64_t records)
      : count(records),
        catalog(GenerateCatalog(records)),
        lines_path(folder.PathOf("lines.txt")) {
    WriteWhole(lines_path, CatalogAsLines(catalog));
    WriteWhole(folder.PathOf(kCatalogFile), catalog);
    std::vector<Image> images = Images(catalog);
    std::sort(images.begin(), images.end());
    sorted.resize(catalog.size());
    std::memcpy(sorted.data(), images.data(), sorted.size());
    expected_matches = CountMatches(catalog, kSearchText);
  }

  int64_t count;
  testing::TempFolder folder;
  std::string catalog;
  std::string sorted;
  std::string lines_path;
  int64_t expected_matches = 0;
};

// A Program over the benchmark terminal, a printer file and the workload's
// folder.
struct BenchProgram {
  explicit BenchProgram(Workload& workload)
      : files(MakePosixHostFiles(workload.folder.path())),
        printer(MakeHostPrinterPort(workload.folder.PathOf("printer.out"))),
        program(Devices{terminal, *printer, drives, *files}) {
    ArmFatalErrorHandler(program);
  }
  BenchTerminal terminal;
  testing::FakeDriveMap drives;
  std::unique_ptr<HostFiles> files;
  std::unique_ptr<PrinterPort> printer;
  Program program;
};

void Check(bool condition, benchmark::State& state, const std::string& what) {
  if (!condition) state.SkipWithError(what.c_str());
}

void BM_ReadOnce(benchmark::State& state, Workload* workload) {
  std::string path = workload->folder.PathOf(kCatalogFile);
  std::vector<char> buffer(workload->catalog.size());
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY);
    size_t done = 0;
    while (done < buffer.size()) {
      ssize_t got = ::read(fd, buffer.data() + done, buffer.size() - done);
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    ::close(fd);
    benchmark::DoNotOptimize(buffer.data());
    Check(done == buffer.size(), state, "short read");
  }
}

void BM_StdSort(benchmark::State& state, Workload* workload) {
  std::string in = workload->folder.PathOf(kCatalogFile);
  std::string out = workload->folder.PathOf("stdsort.out");
  for (auto _ : state) {
    std::string bytes = ReadWhole(in);
    std::vector<Image> images = Images(bytes);
    std::sort(images.begin(), images.end());
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(images.data()),
               static_cast<std::streamsize>(images.size() * sizeof(Image)));
  }
}

void BM_GnuSort(benchmark::State& state, Workload* workload) {
  std::string command = "LC_ALL=C sort -o '" +
                        workload->folder.PathOf("gnusort.out") + "' '" +
                        workload->lines_path + "'";
  for (auto _ : state) RunCommand(command);
}

void BM_Grep(benchmark::State& state, Workload* workload) {
  std::string command = std::string("LC_ALL=C grep -c -a -F '") + kSearchText +
                        "' '" + workload->lines_path + "'";
  for (auto _ : state) {
    std::string output = RunCommand(command);
    Check(std::stoll(output) == workload->expected_matches, state,
          "grep counts differently");
  }
}

void BM_DuplicateFinderWithSort(benchmark::State& state, Workload* workload) {
  MemoryMeter meter;
  for (auto _ : state) {
    state.PauseTiming();
    WriteWhole(workload->folder.PathOf(kCatalogFile), workload->catalog);
    WriteWhole(workload->folder.PathOf(kResortFlagFile), "NEW         ");
    BenchProgram bench(*workload);
    bench.terminal.Type("\r");
    meter.Start();
    state.ResumeTiming();
    try {
      DuplicateFinder(bench.program);
    } catch (const ProgramExit&) {
      state.SkipWithError("the program ended");
    }
    state.PauseTiming();
    meter.Stop();
    Check(ReadWhole(workload->folder.PathOf(kCatalogFile)).size() ==
              workload->catalog.size(),
          state, "records lost by the sort");
    state.ResumeTiming();
  }
  std::string result = ReadWhole(workload->folder.PathOf(kCatalogFile));
  // Buckets 33 to 90 come first, so compare as a multiset and check that
  // the part inside the range is in order.
  std::vector<Image> images = Images(result);
  Check(std::is_sorted(images.begin(),
                       std::find_if(images.begin(), images.end(),
                                    [](const Image& image) {
                                      return image[0] < 33 || image[0] > 90;
                                    })),
        state, "sorted part out of order");
  std::sort(images.begin(), images.end());
  Check(std::memcmp(images.data(), workload->sorted.data(),
                    workload->sorted.size()) == 0,
        state, "sorted catalogue differs from std::sort of its records");
  state.counters["peak_MB"] = static_cast<double>(meter.peak_bytes()) / 1e6;
  state.counters["peak_x_catalog"] =
      static_cast<double>(meter.peak_bytes()) /
      static_cast<double>(workload->catalog.size());
}

void BM_Search(benchmark::State& state, Workload* workload) {
  WriteWhole(workload->folder.PathOf(kCatalogFile), workload->catalog);
  for (auto _ : state) {
    BenchProgram bench(*workload);
    bench.terminal.Type(std::string(kSearchText) + "\r");
    SearchCatalog(bench.program);
    // One wait for the text, one per full page of 13, one at the end.
    Check(bench.terminal.waits() ==
              workload->expected_matches / 13 + 2 +
                  static_cast<long>(std::string_view(kSearchText).size()),
          state, "search listed a different number of matches");
  }
}

void BM_Listing(benchmark::State& state, Workload* workload) {
  WriteWhole(workload->folder.PathOf(kCatalogFile), workload->catalog);
  std::string printed = workload->folder.PathOf("printer.out");
  for (auto _ : state) {
    state.PauseTiming();
    ::unlink(printed.c_str());
    BenchProgram bench(*workload);
    state.ResumeTiming();
    ListingPrintout(bench.program);
  }
  Check(ReadWhole(printed).size() > workload->catalog.size(), state,
        "listing too short");
}

void BM_EditorLocate(benchmark::State& state, Workload* workload) {
  WriteWhole(workload->folder.PathOf(kCatalogFile), workload->catalog);
  for (auto _ : state) {
    BenchProgram bench(*workload);
    // Locate a text no record holds: the whole catalogue is read.
    bench.terminal.Type("SQZQZ\r \x1b");
    RecordEditor(bench.program);
  }
}

struct Row {
  std::string name;
  double seconds = 0;
  std::map<std::string, double> counters;
};

// Collects the results so the ratios can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate &&
          run.aggregate_name != "median") {
        continue;
      }
      Row row;
      row.name = run.run_name.function_name;
      row.seconds = run.GetAdjustedRealTime() /
                    benchmark::GetTimeUnitMultiplier(run.time_unit);
      for (const auto& [key, counter] : run.counters) {
        row.counters[key] = counter.value;
      }
      rows_[row.name] = row;
    }
  }

  void PrintRatios(const std::vector<int64_t>& sizes) const {
    std::printf("\nRatios (time of the function / time of the reference)\n");
    for (int64_t size : sizes) {
      auto time = [&](const std::string& what) {
        auto found = rows_.find(what + "/" + std::to_string(size));
        return found == rows_.end() ? 0.0 : found->second.seconds;
      };
      auto ratio = [&](const char* label, const std::string& a,
                       const std::string& b) {
        double ta = time(a), tb = time(b);
        if (ta > 0 && tb > 0) {
          std::printf("  %-46s %8.3f s / %8.3f s = %5.2f\n", label, ta, tb,
                      ta / tb);
        }
      };
      std::printf("%lld records:\n", static_cast<long long>(size));
      ratio("duplicate finder with sort / GNU sort", "DuplicateFinderWithSort",
            "GnuSort");
      ratio("duplicate finder with sort / read+std::sort+write",
            "DuplicateFinderWithSort", "StdSort");
      ratio("search / grep -c -a -F", "Search", "Grep");
      ratio("listing into a file / one read()", "Listing", "ReadOnce");
      ratio("editor locate / one read()", "EditorLocate", "ReadOnce");
      auto found = rows_.find("DuplicateFinderWithSort/" + std::to_string(size));
      if (found != rows_.end()) {
        std::printf("  %-46s %8.1f MB = %5.2f x the catalogue\n",
                    "peak memory of the sort",
                    found->second.counters.at("peak_MB"),
                    found->second.counters.at("peak_x_catalog"));
      }
    }
  }

 private:
  std::map<std::string, Row> rows_;
};

}  // namespace
}  // namespace vorplex::bench

int main(int argc, char** argv) {
  using namespace vorplex::bench;
  benchmark::Initialize(&argc, argv);
  std::vector<int64_t> sizes = {32767, 1000000};
  std::vector<std::unique_ptr<Workload>> workloads;
  for (int64_t size : sizes) {
    workloads.push_back(std::make_unique<Workload>(size));
    Workload* workload = workloads.back().get();
    std::string suffix = "/" + std::to_string(size);
    int iterations = size > 100000 ? 5 : 20;
    auto add = [&](const char* name, void (*function)(benchmark::State&,
                                                      Workload*)) {
      benchmark::RegisterBenchmark((name + suffix).c_str(), function, workload)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(iterations)
          ->Repetitions(3)
          ->ReportAggregatesOnly(true);
    };
    add("ReadOnce", BM_ReadOnce);
    add("StdSort", BM_StdSort);
    add("GnuSort", BM_GnuSort);
    add("Grep", BM_Grep);
    add("DuplicateFinderWithSort", BM_DuplicateFinderWithSort);
    add("Search", BM_Search);
    add("Listing", BM_Listing);
    add("EditorLocate", BM_EditorLocate);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(sizes);
  benchmark::Shutdown();
  return 0;
}
