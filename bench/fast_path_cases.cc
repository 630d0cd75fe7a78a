// Each fast path beside the plain path the program keeps for it: the passes
// on worker threads, taken at every length of the catalogue, against the
// same passes on the program's thread alone, the old catalogue closed apart
// against a plain rename, and each vector path against the plain loop.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/export_text.h"
#include "bench_cases.h"
#include "bench_files.h"
#include "catalog/duplicate_pairs.h"
#include "catalog/find_text.h"
#include "catalog/pending_sort.h"
#include "catalog/record_blocks.h"
#include "catalog/records.h"
#include "catalog/sort_catalog.h"
#include "platform/base/host_errors.h"
#include "platform/base/processor_features.h"
#include "shell/printer_channel.h"
#include "unviewed_host_files.h"

namespace vorplex::bench {
namespace {

constexpr int kCatalog = 1;
// A text no generated record holds ("#" is in none), so that a search
// reads every block.
constexpr char kAbsentText[] = "#Q#";

enum class Pass { kFast, kPlain };

// The program over the workload, its passes on workers at any length of
// the catalogue, or never.
std::unique_ptr<BenchProgram> ProgramFor(const Workload& workload, Pass pass) {
  auto bench = std::make_unique<BenchProgram>(workload);
  bench->program.files().set_records_for_workers(
      pass == Pass::kFast ? 1 : std::numeric_limits<int64_t>::max());
  return bench;
}

std::span<const uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The command line's listing of every record as comma-separated lines,
// written to /dev/null: the runs on workers, then whatever they leave.
void ListingRuns(benchmark::State& state, const Workload& workload, Pass pass) {
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  std::string expected(
      workload.catalog.size() / kCatalogRecordLength * kExportLineRoom +
          kExportLineRoom,
      '\0');
  expected.resize(static_cast<size_t>(PutExportLines(expected.data(),
                                                     BytesOf(workload.catalog),
                                                     true, VectorPath::kPlain) -
                                      expected.data()));
  size_t written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto bench = ProgramFor(workload, pass);
    written = 0;
    state.ResumeTiming();
    FileTable& files = bench->program.files();
    files.Open(kCatalog, kCatalogFile, kCatalogRecordLength);
    RecordBlocks records(files, kCatalog, kCatalogRecordLength, 1,
                         workload.count);
    const auto put = [&](std::string_view bytes) {
      written += bytes.size();
      return ::write(null, bytes.data(), bytes.size()) ==
             static_cast<ssize_t>(bytes.size());
    };
    constexpr int64_t kRun = 4096;
    records.PutRunsOnWorkers(RunOutput{
        .run_records = kRun,
        .room_per_record = kExportLineRoom,
        .convert = [](std::span<const uint8_t> images,
                      char* out) { return PutExportLines(out, images, true); },
        .put = put,
    });
    std::vector<uint8_t> images;
    std::vector<char> lines(kRun * kExportLineRoom);
    for (auto run = records.NextRun(images, kRun); !run.empty();
         run = records.NextRun(images, kRun)) {
      char* end = PutExportLines(lines.data(), run, true);
      put(std::string_view(lines.data(),
                           static_cast<size_t>(end - lines.data())));
    }
    files.CloseAll();
    state.PauseTiming();
    bench.reset();
    state.ResumeTiming();
  }
  ::close(null);
  Check(written == expected.size(), state, "the listing's size differs");
}

// The duplicates' lines of the pairs a sort found, written to /dev/null
// on workers or on the program's thread alone; each run after a sort of
// its own, untimed.
void PairLinesPass(benchmark::State& state, const Workload& workload,
                   Pass pass) {
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  DuplicatePair longest;
  longest.note = kLongestPairNote;
  int64_t lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    workload.PutCatalogWithSortPending();
    auto bench = std::make_unique<BenchProgram>(workload);
    SortedPairs pairs;
    NoSortProgress progress;
    SortWhenFlagged(
        bench->program.files(), bench->program.random(), progress, [] {},
        &pairs);
    lines = 0;
    state.ResumeTiming();
    pairs.PutLines(PairRunOutput{
        .run_pairs = 4096,  // as the command writes them
        .room_per_pair = PairLineRoom(longest),
        .write =
            [](char* out, int64_t item, const DuplicatePair& pair) {
              return PutPairLine(out, item, pair, /*csv=*/false);
            },
        .put =
            [&](std::string_view bytes) {
              lines += std::count(bytes.begin(), bytes.end(), '\n');
              return ::write(null, bytes.data(), bytes.size()) ==
                     static_cast<ssize_t>(bytes.size());
            },
        .threads = pass == Pass::kFast ? 0 : 1,
    });
    state.PauseTiming();
    bench.reset();
    state.ResumeTiming();
  }
  ::close(null);
  Check(lines == workload.pairs, state,
        "wrote " + std::to_string(lines) + " lines, expected " +
            std::to_string(workload.pairs));
  workload.PutCatalog();
}

// A search for a text no record holds: every block is read and searched.
void SearchBlocks(benchmark::State& state, const Workload& workload,
                  Pass pass) {
  bool none = true;
  for (auto _ : state) {
    state.PauseTiming();
    auto bench = ProgramFor(workload, pass);
    state.ResumeTiming();
    FileTable& files = bench->program.files();
    files.Open(kCatalog, kCatalogFile, kCatalogRecordLength);
    RecordBlocks records(files, kCatalog, kCatalogRecordLength, 1,
                         workload.count);
    records.SkipRecordsWithout(kAbsentText);
    none = none && records.Next().empty();
    files.CloseAll();
    state.PauseTiming();
    bench.reset();
    state.ResumeTiming();
  }
  Check(none, state, "a record holds a text none holds");
}

// Sorts the whole catalogue into SORTDATA.DAT on the program `make` gives,
// each run on a catalogue put back untimed.
void TimeSorts(benchmark::State& state, const Workload& workload,
               const std::function<std::unique_ptr<BenchProgram>()>& make) {
  for (auto _ : state) {
    state.PauseTiming();
    workload.PutCatalog();
    SettleWrites();
    auto bench = make();
    NoSortProgress progress;
    state.ResumeTiming();
    SortCatalog(bench->program.files(), bench->program.random(), progress);
    state.PauseTiming();
    Check(ReadWhole(workload.PathOf(kSortOutputFile)) == workload.sorted, state,
          "the sorted catalogue differs from std::sort of its records");
    if (state.error_occurred()) break;
    bench.reset();
    state.ResumeTiming();
  }
}

// The sort with its passes on workers or on the program's thread.
void SortPass(benchmark::State& state, const Workload& workload, Pass pass) {
  TimeSorts(state, workload, [&] { return ProgramFor(workload, pass); });
}

// The sort as the program runs it: its records where the page cache holds
// them, or read into memory of its own.
void SortOfView(benchmark::State& state, const Workload& workload, Pass pass) {
  TimeSorts(state, workload, [&] {
    return std::make_unique<BenchProgram>(
        workload, nullptr,
        pass == Pass::kFast
            ? nullptr
            : std::make_unique<UnviewedHostFiles>(workload.folder.path()));
  });
}

// A copy replacing the catalogue, then a read of the new one as the pair
// scan makes it, until the files close: the old catalogue closed on a
// thread of its own, or freed by the rename itself.
void ReplaceAndRead(benchmark::State& state, const Workload& workload,
                    Pass pass) {
  const std::string copy = workload.PathOf(kSortOutputFile);
  const std::string catalog = workload.PathOf(kCatalogFile);
  std::vector<uint8_t> block(kRecordBlockBytes);
  for (auto _ : state) {
    state.PauseTiming();
    workload.PutCatalog();
    WriteWhole(copy, workload.sorted);
    SettleWrites();
    std::unique_ptr<HostFiles> files =
        MakePosixHostFiles(workload.folder.path());
    state.ResumeTiming();
    if (pass == Pass::kFast) {
      files->Rename(kSortOutputFile, kCatalogFile);
    } else if (::rename(copy.c_str(), catalog.c_str()) != 0) {
      RaiseHostError(errno, HostOperation::kRename);
    }
    files->SyncFolder();
    const HostFiles::Handle handle = files->OpenForReading(kCatalogFile);
    for (uint64_t at = 0; files->ReadAt(handle, at, block) == block.size();
         at += block.size()) {
    }
    files->Close(handle);
    files.reset();
    state.PauseTiming();
    Check(ReadWhole(catalog) == workload.sorted, state,
          "the catalogue is not the copy");
    state.ResumeTiming();
  }
  workload.PutCatalog();
}

// Every place of the catalogue's bytes that holds a text a few dozen
// records hold, and one that one name in fifty holds, as the search looks
// for them block after block.
void FindTextPass(benchmark::State& state, const Workload& workload,
                  VectorPath path) {
  const auto places = [&](VectorPath by) {
    int64_t count = 0;
    for (std::string_view text : {kRareText, kCommonText}) {
      for (size_t at = FindText(workload.catalog, text, 0, by);
           at != std::string_view::npos;
           at = FindText(workload.catalog, text, at + 1, by)) {
        ++count;
      }
    }
    return count;
  };
  int64_t found = 0;
  for (auto _ : state) {
    found = places(path);
    benchmark::DoNotOptimize(found);
  }
  Check(found == places(VectorPath::kPlain), state,
        "the search found other places than find");
}

void ExportLinesPass(benchmark::State& state, const Workload& workload,
                     VectorPath path) {
  std::vector<char> out(workload.catalog.size() / kCatalogRecordLength *
                            kExportLineRoom +
                        kExportLineRoom);
  size_t length = 0;
  for (auto _ : state) {
    length = static_cast<size_t>(
        PutExportLines(out.data(), BytesOf(workload.catalog), true, path) -
        out.data());
    benchmark::DoNotOptimize(out.data());
  }
  std::string plain(out.size(), '\0');
  plain.resize(static_cast<size_t>(PutExportLines(plain.data(),
                                                  BytesOf(workload.catalog),
                                                  true, VectorPath::kPlain) -
                                   plain.data()));
  Check(std::string_view(out.data(), length) == plain, state,
        "the lines differ from the plain path's");
}

// The printable bytes of every line of the listing, as the printer channel
// counts a print statement.
void PrintableCountPass(benchmark::State& state, const Workload& workload,
                        VectorPath path) {
  std::vector<std::string_view> lines;
  const std::string_view listing = workload.listing;
  for (size_t at = 0; at < listing.size();) {
    const size_t end = std::min(listing.find("\r\n", at), listing.size());
    lines.push_back(listing.substr(at, end - at));
    at = end + 2;
  }
  int64_t counted = 0;
  for (auto _ : state) {
    counted = 0;
    for (std::string_view line : lines) counted += PrintableCount(line, path);
    benchmark::DoNotOptimize(counted);
  }
  int64_t plain = 0;
  for (std::string_view line : lines) {
    plain += PrintableCount(line, VectorPath::kPlain);
  }
  Check(counted == plain, state, "the count differs from the plain path's");
}

}  // namespace

void AddFastPathCases(const CaseAdder& add) {
  using PassRun = void (*)(benchmark::State&, const Workload&, Pass);
  struct Passes {
    const char* name;
    PassRun run;
  };
  for (const Passes& passes :
       {Passes{"ListingRuns", ListingRuns},
        Passes{"SearchBlocks", SearchBlocks}, Passes{"SortPass", SortPass},
        Passes{"SortOfView", SortOfView},
        Passes{"ReplaceAndRead", ReplaceAndRead},
        Passes{"PairLines", PairLinesPass}}) {
    for (const Pass pass : {Pass::kFast, Pass::kPlain}) {
      const PassRun run = passes.run;
      add((pass == Pass::kFast ? "Fast" : "Plain") + std::string(passes.name),
          [run, pass](benchmark::State& state, const Workload& workload) {
            run(state, workload, pass);
          });
    }
  }
  using PathRun = void (*)(benchmark::State&, const Workload&, VectorPath);
  struct Paths {
    const char* name;
    PathRun run;
    bool has_sse2_path;
    bool has_wide_path;
  };
  constexpr const char* kPathNames[] = {"Plain", "Sse2", "Wide"};
  for (const Paths& paths :
       {Paths{"FindText", FindTextPass, true, true},
        Paths{"ExportLines", ExportLinesPass, false, true},
        Paths{"PrintableCount", PrintableCountPass, true, false}}) {
    for (const VectorPath path :
         {VectorPath::kPlain, VectorPath::kSse2, VectorPath::kWide}) {
      if (path > WidestPath() ||
          (path == VectorPath::kSse2 && !paths.has_sse2_path) ||
          (path == VectorPath::kWide && !paths.has_wide_path)) {
        continue;
      }
      const PathRun run = paths.run;
      add(kPathNames[static_cast<int>(path)] + std::string(paths.name),
          [run, path](benchmark::State& state, const Workload& workload) {
            run(state, workload, path);
          });
    }
  }
}

}  // namespace vorplex::bench
