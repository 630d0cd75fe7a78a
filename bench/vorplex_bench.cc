// Benchmarks of the catalogue functions on generated catalogues of 32,767
// and 1,000,000 records, each beside the reference a user would compare it
// with, and the ratios between them. Every run's output is checked.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench_files.h"
#include "bench_image_forms.h"
#include "bench_terminal.h"
#include "catalog/records.h"
#include "catalog/replace_catalog.h"
#include "catalog/sort_catalog.h"
#include "catalog_generator.h"
#include "command_line_bench.h"
#include "expected_results.h"
#include "functions/add_or_update_disk.h"
#include "functions/duplicate_finder.h"
#include "functions/record_editor.h"
#include "functions/search_catalog.h"
#include "memory_meter.h"
#include "platform/drive_map.h"
#include "platform/host_files.h"
#include "platform/host_terminal.h"
#include "platform/printer_port.h"
#include "printouts/listing_printout.h"
#include "pty_run.h"
#include "ratio_reporter.h"
#include "shell/console.h"
#include "shell/error_handlers.h"
#include "shell/session.h"
#include "shell/window.h"
#include "support/test_program.h"

namespace vorplex::bench {
namespace {

// A text in one name in fifty (a common first syllable), and one that a
// few dozen names hold: the search's cost with many pages to show, and
// with almost only the reading of the catalogue.
constexpr char kCommonText[] = "GAM";
constexpr char kRareText[] = "Z9Q";
constexpr int kFolderFiles = 10000;
constexpr int kImageFiles = 224;

// One catalogue size with its files in a folder of its own, and the results
// the functions must give on it.
struct Workload {
  explicit Workload(int64_t records)
      : count(records),
        catalog(GenerateCatalog(records)),
        sorted(SortedCatalog(catalog)),
        listing(ListingBytes(catalog)),
        lines_path(folder.PathOf("lines.txt")),
        common_matches(CountMatches(catalog, kCommonText)),
        rare_matches(CountMatches(catalog, kRareText)),
        pairs(CountPairs(sorted)) {
    WriteWhole(lines_path, CatalogAsLines(catalog));
    PutCatalog();
  }
  std::string PathOf(const std::string& name) const {
    return folder.PathOf(name);
  }
  // Puts the generated, unsorted catalogue in place.
  void PutCatalog() const { WriteWhole(PathOf(kCatalogFile), catalog); }

  int64_t count;
  testing::TempFolder folder;
  std::string catalog;
  std::string sorted;
  std::string listing;
  std::string lines_path;
  int64_t common_matches;
  int64_t rare_matches;
  int64_t MatchesOf(std::string_view text) const {
    return text == kCommonText ? common_matches : rare_matches;
  }
  int64_t pairs;
};

// The diskettes scanned: a FAT12 image with a full root directory and a
// folder of many files, with the names each must give.
struct Diskettes {
  Diskettes() {
    std::filesystem::create_directories(folder.PathOf("files"));
    for (int n = 1; n <= kFolderFiles; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "F%07d.TXT", n);
      folder_names.emplace_back(name);
      WriteWhole(folder.PathOf("files/") + name, "");
    }
    for (int n = 1; n <= kImageFiles; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "FILE%03d.TXT", n);
      image_names.emplace_back(name);
    }
    image = std::string(VORPLEX_FIXTURE_DIR) + "/fat12_full_root.img";
    if (!std::filesystem::exists(image)) MakeImage();
  }
  // Builds the image with the FAT tools when the fixture is not there.
  void MakeImage() {
    image.clear();
    if (!HaveCommand("mkfs.fat") || !HaveCommand("mcopy")) return;
    std::string made = folder.PathOf("full.img");
    std::string source = folder.PathOf("image/");
    std::filesystem::create_directories(source);
    for (const std::string& name : image_names) WriteWhole(source + name, "");
    std::string command = "mkfs.fat -C -F 12 -r 224 '" + made +
                          "' 200 >/dev/null && MTOOLS_SKIP_CHECK=1 mcopy -i '" +
                          made + "' '" + source + "'* ::";
    if (std::system(command.c_str()) == 0) image = made;
  }

  testing::TempFolder folder;
  std::string image;  // empty when there is none
  std::vector<std::string> folder_names;
  std::vector<std::string> image_names;
};

// A session over the benchmark terminal, a printer file and the workload's
// folder, with the program-wide trap armed as in every menu pass.
struct BenchProgram {
  explicit BenchProgram(const Workload& workload, DriveMap* drive_map = nullptr)
      : files(MakePosixHostFiles(workload.folder.path())),
        printer(MakeHostPrinterPort(workload.PathOf("printer.out"))),
        program(Devices{terminal, *printer,
                        drive_map != nullptr ? *drive_map : no_drives,
                        *files}) {
    ArmFatalErrorHandler(program);
  }
  BenchTerminal terminal;
  testing::FakeDriveMap no_drives;
  std::unique_ptr<HostFiles> files;
  std::unique_ptr<PrinterPort> printer;
  Session program;
};

std::string_view TextAt(const CellGrid& cells, int row, int column,
                        size_t length, std::string& buffer) {
  buffer.clear();
  for (size_t i = 0; i < length; ++i) {
    buffer.push_back(static_cast<char>(
        cells[static_cast<size_t>((row - 1) * kScreenColumns + column - 1) + i]
            .character));
  }
  return buffer;
}

bool Blank(const CellGrid& cells, int row, int first, int last) {
  for (int column = first; column <= last; ++column) {
    uint8_t c =
        cells[static_cast<size_t>((row - 1) * kScreenColumns + column - 1)]
            .character;
    if (c != ' ' && c != 0) return false;
  }
  return true;
}

void Check(bool condition, benchmark::State& state, const std::string& what) {
  if (!condition) state.SkipWithError(what.c_str());
}

void TerminalCounters(benchmark::State& state, const BenchTerminal& terminal) {
  state.counters["term_updates"] = static_cast<double>(terminal.updates());
  state.counters["term_KB"] = static_cast<double>(terminal.bytes()) / 1e3;
  state.counters["shows"] = static_cast<double>(terminal.shows());
}

// --- references --------------------------------------------------------

void BM_ReadOnce(benchmark::State& state, const Workload* workload) {
  std::string path = workload->PathOf(kCatalogFile);
  std::vector<char> buffer(workload->catalog.size());
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY);
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    ::close(fd);
    benchmark::DoNotOptimize(buffer.data());
    Check(got == static_cast<ssize_t>(buffer.size()), state, "short read");
  }
}

void BM_WriteListing(benchmark::State& state, const Workload* workload) {
  std::string path = workload->PathOf("listing.once");
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ssize_t put =
        ::write(fd, workload->listing.data(), workload->listing.size());
    ::close(fd);
    Check(put == static_cast<ssize_t>(workload->listing.size()), state,
          "short write");
  }
}

void BM_StdSort(benchmark::State& state, const Workload* workload) {
  using Image = std::array<uint8_t, kCatalogRecordLength>;
  std::string in = workload->PathOf(kCatalogFile);
  std::string out = workload->PathOf("stdsort.out");
  for (auto _ : state) {
    std::string bytes = ReadWhole(in);
    std::vector<Image> images(bytes.size() / kCatalogRecordLength);
    std::memcpy(images.data(), bytes.data(),
                images.size() * kCatalogRecordLength);
    std::sort(images.begin(), images.end());
    FILE* file = std::fopen(out.c_str(), "wb");
    std::fwrite(images.data(), sizeof(Image), images.size(), file);
    std::fclose(file);
  }
}

void BM_GnuSort(benchmark::State& state, const Workload* workload,
                const char* options) {
  std::string out = workload->PathOf("gnusort.out");
  std::string command = std::string("LC_ALL=C sort ") + options + " -o '" +
                        out + "' '" + workload->lines_path + "'";
  for (auto _ : state) RunCommand(command);
  Check(std::filesystem::file_size(out) ==
            std::filesystem::file_size(workload->lines_path),
        state, "GNU sort wrote a different size");
}

void BM_Grep(benchmark::State& state, const Workload* workload,
             const char* text) {
  // Its output goes to a pipe: with /dev/null grep stops at the first match.
  std::string command = std::string("LC_ALL=C grep -c -a -F '") + text +
                        "' '" + workload->lines_path + "'";
  for (auto _ : state) {
    std::string output = RunCommand(command);
    Check(std::stoll(output) == workload->MatchesOf(text), state,
          "grep counts differently");
  }
}

// --- the program's functions -------------------------------------------

void BM_DuplicateFinderWithSort(benchmark::State& state,
                                const Workload* workload) {
  MemoryMeter meter;
  int64_t pairs = 0;
  std::string text;
  auto count_pairs = [&](const CellGrid& cells) {
    // A full page waits at row 23; the last page at row 21, column 10.
    int last_row;
    if (TextAt(cells, 23, 30, 23, text) == "HIT ANY KEY TO CONTINUE") {
      last_row = 21;
    } else if (TextAt(cells, 21, 10, 23, text) == "HIT ANY KEY TO CONTINUE") {
      last_row = 20;
    } else {
      return;
    }
    for (int row = 5; row <= last_row; ++row) {
      if (!Blank(cells, row, 10, 10)) ++pairs;
    }
  };
  BenchTerminal* last = nullptr;
  std::unique_ptr<BenchProgram> bench;
  for (auto _ : state) {
    state.PauseTiming();
    workload->PutCatalog();
    WriteWhole(workload->PathOf(kResortFlagFile), "NEW         ");
    bench = std::make_unique<BenchProgram>(*workload);
    bench->terminal.Type("\r");
    bench->terminal.OnWait(count_pairs);
    pairs = 0;
    meter.Start();
    state.ResumeTiming();
    DuplicateFinder(bench->program);
    state.PauseTiming();
    meter.Stop();
    Check(ReadWhole(workload->PathOf(kCatalogFile)) == workload->sorted, state,
          "the sorted catalogue differs from std::sort of its records");
    Check(pairs == workload->pairs, state,
          "listed " + std::to_string(pairs) + " pairs, expected " +
              std::to_string(workload->pairs));
    last = &bench->terminal;
    state.ResumeTiming();
  }
  if (last != nullptr) TerminalCounters(state, *last);
  state.counters["pairs"] = static_cast<double>(workload->pairs);
  state.counters["peak_MB"] = static_cast<double>(meter.peak_bytes()) / 1e6;
  state.counters["peak_x_catalog"] =
      static_cast<double>(meter.peak_bytes()) /
      static_cast<double>(workload->catalog.size());
  workload->PutCatalog();
}

// The sort and the replacement of the catalogue alone, without the pair
// scan: the part of the duplicate finder that the references do.
void BM_SortAndReplace(benchmark::State& state, const Workload* workload) {
  for (auto _ : state) {
    state.PauseTiming();
    workload->PutCatalog();
    auto bench = std::make_unique<BenchProgram>(*workload);
    state.ResumeTiming();
    SortCatalogOnScreen(bench->program);
    ReplaceCatalog(bench->program.files(), kSortOutputFile);
    state.PauseTiming();
    Check(ReadWhole(workload->PathOf(kCatalogFile)) == workload->sorted, state,
          "the sorted catalogue differs from std::sort of its records");
    bench.reset();
    state.ResumeTiming();
  }
  workload->PutCatalog();
}

void BM_Search(benchmark::State& state, const Workload* workload,
               const char* text) {
  int64_t matches = 0;
  std::string shown;
  auto count_matches = [&](const CellGrid& cells) {
    if (TextAt(cells, 21, 5, 23, shown) != "HIT ANY KEY TO CONTINUE") return;
    for (int row = 7; row <= 19; ++row) {
      if (!Blank(cells, row, 5, 16)) ++matches;
    }
  };
  for (auto _ : state) {
    state.PauseTiming();
    auto bench = std::make_unique<BenchProgram>(*workload);
    bench->terminal.Type(std::string(text) + "\r");
    bench->terminal.OnWait(count_matches);
    matches = 0;
    state.ResumeTiming();
    SearchCatalog(bench->program);
    state.PauseTiming();
    Check(matches == workload->MatchesOf(text), state,
          "listed " + std::to_string(matches) + " matches, expected " +
              std::to_string(workload->MatchesOf(text)));
    TerminalCounters(state, bench->terminal);
    bench.reset();
    state.ResumeTiming();
  }
}

void BM_Listing(benchmark::State& state, const Workload* workload) {
  std::string printed = workload->PathOf("printer.out");
  for (auto _ : state) {
    state.PauseTiming();
    ::unlink(printed.c_str());
    auto bench = std::make_unique<BenchProgram>(*workload);
    state.ResumeTiming();
    ListingPrintout(bench->program);
    state.PauseTiming();
    bench.reset();
    state.ResumeTiming();
  }
  Check(ReadWhole(printed) == workload->listing, state,
        "the listing differs from the records");
}

void BM_EditorLocate(benchmark::State& state, const Workload* workload) {
  bool not_found = false;
  std::string text;
  for (auto _ : state) {
    state.PauseTiming();
    auto bench = std::make_unique<BenchProgram>(*workload);
    // Locate a text no record holds, so the whole catalogue is read; the
    // key after "NOT FOUND" is ignored by the record display, Esc leaves.
    bench->terminal.Type("SQZQZ\r \x1b");
    not_found = false;
    bench->terminal.OnWait([&](const CellGrid& cells) {
      if (TextAt(cells, 13, 40, 23, text) == "NOT FOUND    HIT A KEY ") {
        not_found = true;
      }
    });
    state.ResumeTiming();
    RecordEditor(bench->program);
    state.PauseTiming();
    Check(not_found, state, "the locate did not end with NOT FOUND");
    bench.reset();
    state.ResumeTiming();
  }
}

// Scans the diskette in drive A: as disk 7 into the workload's catalogue;
// the catalogue is cut back to its own records after every run.
void Scan(benchmark::State& state, const Workload* workload,
          const std::string& drive_path,
          const std::vector<std::string>& names) {
  if (drive_path.empty()) {
    state.SkipWithError("no FAT12 image: neither the fixture nor mkfs.fat");
    for (auto _ : state) {
    }
    return;
  }
  std::string catalog_path = workload->PathOf(kCatalogFile);
  std::unique_ptr<DriveMap> drives = MakeHostDriveMap(drive_path, "");
  std::vector<std::string> added;
  for (auto _ : state) {
    state.PauseTiming();
    auto bench = std::make_unique<BenchProgram>(*workload, drives.get());
    bench->program.values().current_disk_number = 7;
    bench->program.values().selected_drive = "A";
    state.ResumeTiming();
    ScanDiskette(bench->program);
    state.PauseTiming();
    std::string catalog = ReadWhole(catalog_path);
    added.clear();
    for (size_t at = workload->catalog.size(); at < catalog.size();
         at += kCatalogRecordLength) {
      std::string name = catalog.substr(at, 12);
      name.erase(name.find_last_not_of(' ') + 1);
      added.push_back(name);
    }
    std::sort(added.begin(), added.end());
    Check(added == names, state, "the scan added other records");
    std::filesystem::resize_file(catalog_path, workload->catalog.size());
    std::filesystem::remove(workload->PathOf(kAddLogFile));
    std::filesystem::remove(workload->PathOf(kResortFlagFile));
    TerminalCounters(state, bench->terminal);
    bench.reset();
    state.ResumeTiming();
  }
}

void BM_ScanImage(benchmark::State& state, const Workload* workload,
                  const Diskettes* diskettes) {
  Scan(state, workload, diskettes->image, diskettes->image_names);
}

void BM_ScanForm(benchmark::State& state, const Workload* workload,
                 const DisketteForms* forms, const std::string* path) {
  Scan(state, workload, *path, forms->names);
}

void BM_ScanFolder(benchmark::State& state, const Workload* workload,
                   const Diskettes* diskettes) {
  Scan(state, workload, diskettes->folder.PathOf("files"),
       diskettes->folder_names);
}

// The sort as the duplicate finder runs it, in a child process on a real
// pseudo-terminal through the program's own terminal layer: what reaches
// the terminal is counted, and must stay within the refresh rate.
int SortOnTerminal(const Workload& workload) {
  ::setenv("TERM", "xterm", 0);
  std::string error;
  std::unique_ptr<Terminal> terminal = OpenHostTerminal("UTF-8", error);
  if (!terminal) return 2;
  {
    std::unique_ptr<HostFiles> files =
        MakePosixHostFiles(workload.folder.path());
    testing::RecordingPrinterPort printer;
    testing::FakeDriveMap drives;
    Session program(Devices{*terminal, printer, drives, *files});
    ArmFatalErrorHandler(program);
    StandardScreen(program.console());
    program.console().PrintAt(4, 30, "SORTING");
    SortCatalogOnScreen(program);
  }
  terminal.reset();
  return ReadWhole(workload.PathOf(kSortOutputFile)) == workload.sorted ? 0 : 3;
}

void BM_TerminalOfSort(benchmark::State& state, const Workload* workload) {
  PtyOutput output;
  for (auto _ : state) {
    output = RunInPty([&] { return SortOnTerminal(*workload); });
    state.SetIterationTime(output.seconds);
    Check(output.ok, state, "the sort on the terminal failed");
    // About 60 frames a second, and the first and the last frame.
    const double bound = 61.0 * output.seconds + 3;
    Check(static_cast<double>(output.frames) <= bound, state,
          std::to_string(output.frames) +
              " frames, more than the refresh "
              "rate allows");
  }
  state.counters["bytes"] = static_cast<double>(output.bytes);
  state.counters["frames"] = static_cast<double>(output.frames);
  state.counters["seconds"] = output.seconds;
}

// "--sizes=a,b" picks the catalogue sizes (default 32767,1000000).
std::vector<int64_t> TakeSizes(int& argc, char** argv) {
  std::vector<int64_t> sizes = {32767, 1000000};
  for (int i = 1; i < argc; ++i) {
    std::string_view argument(argv[i]);
    if (!argument.starts_with("--sizes=")) continue;
    sizes.clear();
    std::string list(argument.substr(8));
    for (size_t at = 0; at < list.size();) {
      size_t comma = list.find(',', at);
      if (comma == std::string::npos) comma = list.size();
      sizes.push_back(std::stoll(list.substr(at, comma - at)));
      at = comma + 1;
    }
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    break;
  }
  return sizes;
}

}  // namespace
}  // namespace vorplex::bench

int main(int argc, char** argv) {
  using namespace vorplex::bench;
  std::vector<int64_t> sizes = TakeSizes(argc, argv);
  benchmark::Initialize(&argc, argv);
  Diskettes diskettes;
  DisketteForms forms;
  RatioReporter reporter;
  // One size at a time, so that no other size's generated data is held
  // (and forked with the decoding child) while a size runs.
  for (int64_t size : sizes) {
    std::printf("Generating a catalogue of %lld records\n",
                static_cast<long long>(size));
    auto workload_of_size = std::make_unique<Workload>(size);
    const Workload* workload = workload_of_size.get();
    const std::string suffix = "/" + std::to_string(size);
    const int iterations = size > 100000 ? 5 : 20;
    auto add = [&](const std::string& name, auto function, auto... extra) {
      return benchmark::RegisterBenchmark((name + suffix).c_str(), function,
                                          workload, extra...)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(iterations)
          ->Repetitions(3)
          ->ReportAggregatesOnly(true);
    };
    add("ReadOnce", BM_ReadOnce);
    add("WriteListing", BM_WriteListing);
    add("StdSort", BM_StdSort);
    add("GnuSort", BM_GnuSort, "");
    add("GnuSortOneThread", BM_GnuSort, "--parallel=1");
    add("Grep", BM_Grep, kCommonText);
    add("GrepRare", BM_Grep, kRareText);
    add("DuplicateFinderWithSort", BM_DuplicateFinderWithSort);
    add("SortAndReplace", BM_SortAndReplace);
    add("Search", BM_Search, kCommonText);
    add("SearchRare", BM_Search, kRareText);
    add("Listing", BM_Listing);
    add("EditorLocate", BM_EditorLocate);
    add("ScanImage224", BM_ScanImage, &diskettes);
    add("ScanFolder10000", BM_ScanFolder, &diskettes);
    add("ScanPlain1440k", BM_ScanForm, &forms, &forms.plain);
    add("ScanImageDisk1440k", BM_ScanForm, &forms, &forms.image_disk);
    add("ScanGzip1440k", BM_ScanForm, &forms, &forms.gzip);
    benchmark::RegisterBenchmark(("TerminalOfSort" + suffix).c_str(),
                                 BM_TerminalOfSort, workload)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::ClearRegisteredBenchmarks();
  }
  RegisterCommandLineBenchmarks();
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(sizes);
  benchmark::Shutdown();
  return 0;
}
