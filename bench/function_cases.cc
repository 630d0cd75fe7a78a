// The program's functions on the workload through the benchmark terminal,
// each run's result checked against the independent expectation.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_cases.h"
#include "bench_files.h"
#include "bench_image_forms.h"
#include "catalog/duplicate_pairs.h"
#include "catalog/pending_sort.h"
#include "catalog/records.h"
#include "catalog/replace_catalog.h"
#include "catalog/sort_catalog.h"
#include "functions/add_or_update_disk.h"
#include "functions/duplicate_finder.h"
#include "functions/record_editor.h"
#include "functions/search_catalog.h"
#include "memory_meter.h"
#include "printouts/listing_printout.h"

namespace vorplex::bench {
namespace {

constexpr int kFolderFiles = 10000;
// As many as the root entries that MakeImage asks for with -r 224, so the files fill the root
// directory to its last entry.
constexpr int kImageFiles = 224;

// The diskettes scanned: a FAT12 image with a full root directory and a
// folder of many files, with the names each must give.
struct Diskettes {
  // The members are initialised before this body runs, so the folder is there when the files are
  // written. The numbers are zero-padded so that both lists come out in ascending order, which
  // Scan needs when it compares them with its sorted result.
  Diskettes() {
    std::filesystem::create_directories(folder.PathOf("files"));
    for (int n = 1; n <= kFolderFiles; ++n) {
      char name[16];
      // F0000001.TXT to F0010000.TXT: 12 characters, the width of the name Scan reads back from a
      // record, and 13 bytes with the terminator.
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
    // When this fails too, `image` stays empty and Scan reports the case as skipped.
    if (!std::filesystem::exists(image)) MakeImage();
  }
  // Builds the image with the FAT tools when the fixture is not there.
  void MakeImage() {
    // Cleared first, so that every way out except a successful build leaves the path empty.
    image.clear();
    if (!HaveCommand("mkfs.fat") || !HaveCommand("mcopy")) return;
    std::string made = folder.PathOf("full.img");
    std::string source = folder.PathOf("image/");
    std::filesystem::create_directories(source);
    for (const std::string& name : image_names) WriteWhole(source + name, "");
    // Makes a FAT12 file of 200 blocks of 1,024 bytes and, only if that worked, copies the files
    // into its root. The * stands outside the quotes so that the shell expands it, while the
    // quotes hold a path with blanks together. The source files are empty and so take root entries
    // but no clusters, which is why so small an image is enough.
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

void TerminalCounters(benchmark::State& state, const BenchTerminal& terminal) {
  state.counters["term_updates"] = static_cast<double>(terminal.updates());
  state.counters["term_KB"] = static_cast<double>(terminal.bytes()) / 1e3;
  state.counters["shows"] = static_cast<double>(terminal.shows());
  state.counters["waits"] = static_cast<double>(terminal.waits());
}

// The duplicate finder, paged through to its end. With `pending_sort` the
// unsorted catalogue and the re-sort flag come first, so the run sorts,
// replaces the catalogue and scans; without, the scan of the sorted
// catalogue alone.
void DuplicateFinderPaged(benchmark::State& state, const Workload& workload,
                          bool pending_sort) {
  MemoryMeter meter;
  int64_t pairs = 0;
  int64_t pages = 0;
  // Kept outside the loop because the terminal's counters are read after it. Each run's assignment
  // destroys the program of the run before, while the clock is stopped.
  std::unique_ptr<BenchProgram> bench;
  for (auto _ : state) {
    state.PauseTiming();
    if (pending_sort) {
      // Needed before every run, since the run before has left the catalogue sorted and replaced.
      workload.PutCatalogWithSortPending();
    } else {
      workload.PutSortedCatalog();
    }
    SettleWrites();
    bench = std::make_unique<BenchProgram>(workload);
    bench->terminal.Type("\r");
    // Counts from what is on the screen at each wait. A screen that is not a page of pairs gives
    // no value and adds to neither count; a page with a value adds its pairs and 1 to the pages.
    bench->terminal.OnWait([&](const CellGrid& cells) {
      std::optional<int64_t> on_page = PairsOnPage(cells);
      pairs += on_page.value_or(0);
      pages += on_page.has_value();
    });
    pairs = 0;
    pages = 0;
    meter.Start();
    state.ResumeTiming();
    DuplicateFinder(bench->program);
    state.PauseTiming();
    meter.Stop();
    // Checked in both variants: without a pending sort, the finder must leave the sorted catalogue
    // as it was.
    Check(ReadWhole(workload.PathOf(kCatalogFile)) == workload.sorted, state,
          "the sorted catalogue differs from std::sort of its records");
    Check(pairs == workload.pairs, state,
          "listed " + std::to_string(pairs) + " pairs, expected " +
              std::to_string(workload.pairs));
    // A failed check does not end the loop by itself, so it is left here, with the clock still
    // stopped.
    if (state.error_occurred()) break;
    state.ResumeTiming();
  }
  // Null when the loop body never ran.
  if (bench) TerminalCounters(state, bench->terminal);
  state.counters["pairs"] = static_cast<double>(workload.pairs);
  state.counters["pages"] = static_cast<double>(pages);
  if (pending_sort) {
    state.counters["peak_MB"] = static_cast<double>(meter.peak_bytes()) / 1e6;
    // The peak as a multiple of the catalogue's size: 1 means as much memory as the catalogue has
    // bytes.
    state.counters["peak_x_catalog"] =
        static_cast<double>(meter.peak_bytes()) /
        static_cast<double>(workload.catalog.size());
  }
  // Other cases use the same workload, so the catalogue goes back to its unsorted state.
  workload.PutCatalog();
}

// The sort and the replacement of the catalogue alone, without the pair
// scan: the part of the duplicate finder that the references do.
void SortAndReplace(benchmark::State& state, const Workload& workload) {
  for (auto _ : state) {
    state.PauseTiming();
    // Without this, every run after the first would sort records that are already in order.
    workload.PutCatalog();
    SettleWrites();
    auto bench = std::make_unique<BenchProgram>(workload);
    state.ResumeTiming();
    SortCatalogOnScreen(bench->program);
    // Has to follow the sort, whose output file it puts in the catalogue's place.
    ReplaceCatalog(bench->program.files(), kSortOutputFile);
    state.PauseTiming();
    Check(ReadWhole(workload.PathOf(kCatalogFile)) == workload.sorted, state,
          "the sorted catalogue differs from std::sort of its records");
    if (state.error_occurred()) break;
    bench.reset();
    state.ResumeTiming();
  }
  workload.PutCatalog();
}

// The work of the duplicate finder without its screens: the pending sort
// with its atomic replacement, then the pair scan over the whole catalogue,
// every pair counted.
void SortAndPairScan(benchmark::State& state, const Workload& workload) {
  int64_t pairs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    workload.PutCatalogWithSortPending();
    SettleWrites();
    auto bench = std::make_unique<BenchProgram>(workload);
    NoSortProgress progress;
    pairs = 0;
    state.ResumeTiming();
    const bool sorted = SortWhenFlagged(
        bench->program.files(), bench->program.random(), progress, [] {});
    // Pairs are neighbours in sorted order, so the scan can only follow the sort. Closing the
    // files is still part of the timed work.
    ScanDuplicatePairs(bench->program.files(), PairScanReads::kWhereCached,
                       [&](const DuplicatePair&) { ++pairs; });
    bench->program.CloseAll();
    state.PauseTiming();
    // Tells a flag that was not seen apart from a sort that went wrong, which the next check would
    // report.
    Check(sorted, state, "the re-sort flag did not start the sort");
    Check(ReadWhole(workload.PathOf(kCatalogFile)) == workload.sorted, state,
          "the sorted catalogue differs from std::sort of its records");
    Check(pairs == workload.pairs, state,
          "scanned " + std::to_string(pairs) + " pairs, expected " +
              std::to_string(workload.pairs));
    if (state.error_occurred()) break;
    bench.reset();
    state.ResumeTiming();
  }
  state.counters["pairs"] = static_cast<double>(pairs);
  workload.PutCatalog();
}

void Search(benchmark::State& state, const Workload& workload,
            const char* text) {
  int64_t matches = 0;
  int64_t pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto bench = std::make_unique<BenchProgram>(workload);
    // The text and the Enter key are queued before the clock starts, so the search finds its input
    // waiting.
    bench->terminal.Type(std::string(text) + "\r");
    bench->terminal.OnWait([&](const CellGrid& cells) {
      std::optional<int64_t> on_page = MatchesOnPage(cells);
      matches += on_page.value_or(0);
      pages += on_page.has_value();
    });
    matches = 0;
    pages = 0;
    state.ResumeTiming();
    SearchCatalog(bench->program);
    state.PauseTiming();
    Check(matches == workload.MatchesOf(text), state,
          "listed " + std::to_string(matches) + " matches, expected " +
              std::to_string(workload.MatchesOf(text)));
    // Read inside the loop because the program is destroyed at the end of each run; the values of
    // the last run stand.
    TerminalCounters(state, bench->terminal);
    state.counters["pages"] = static_cast<double>(pages);
    if (state.error_occurred()) break;
    bench.reset();
    state.ResumeTiming();
  }
}

void Listing(benchmark::State& state, const Workload& workload) {
  std::string printed = workload.PathOf("printer.out");
  for (auto _ : state) {
    state.PauseTiming();
    ::unlink(printed.c_str());
    SettleWrites();
    auto bench = std::make_unique<BenchProgram>(workload);
    state.ResumeTiming();
    ListingPrintout(bench->program);
    state.PauseTiming();
    // Destroys the program before its output is read after the loop, and keeps that out of the
    // time.
    bench.reset();
    state.ResumeTiming();
  }
  // The file is removed before each run, so this compares the output of the last run alone.
  Check(ReadWhole(printed) == workload.listing, state,
        "the listing differs from the records");
}

void EditorLocate(benchmark::State& state, const Workload& workload) {
  bool not_found = false;
  for (auto _ : state) {
    state.PauseTiming();
    auto bench = std::make_unique<BenchProgram>(workload);
    // S, then locate a text no record holds ("#" is in no generated
    // record), so the whole catalogue is read; the key after "NOT FOUND" is
    // ignored by the record display, Esc leaves.
    bench->terminal.Type("SQZ#QZ\r \x1b");
    not_found = false;
    bench->terminal.OnWait([&](const CellGrid& cells) {
      // Columns 40 to 62 are 23 cells, so the text compared needs its trailing blank. Once set,
      // the flag stays set for the run, whatever later screens show.
      if (CellText(cells, 13, 40, 62) == "NOT FOUND    HIT A KEY ") {
        not_found = true;
      }
    });
    state.ResumeTiming();
    RecordEditor(bench->program);
    state.PauseTiming();
    Check(not_found, state, "the locate did not end with NOT FOUND");
    if (state.error_occurred()) break;
    bench.reset();
    state.ResumeTiming();
  }
}

// Scans the diskette in drive A: as disk 7 into the workload's catalogue;
// the catalogue is cut back to its own records after every run.
void Scan(benchmark::State& state, const Workload& workload,
          const std::string& drive_path,
          const std::vector<std::string>& names) {
  if (drive_path.empty()) {
    state.SkipWithError("no FAT12 image: neither the fixture nor mkfs.fat");
    // Once an error is set, the loop runs no iteration.
    for (auto _ : state) {
    }
    return;
  }
  std::string catalog_path = workload.PathOf(kCatalogFile);
  // Owned here and lent to each run's program as a plain pointer, so it has to outlive them; each
  // program ends within the loop, also on the break.
  std::unique_ptr<DriveMap> drives = MakeHostDriveMap(drive_path, "");
  std::vector<std::string> added;
  for (auto _ : state) {
    state.PauseTiming();
    auto bench = std::make_unique<BenchProgram>(workload, drives.get());
    // The disk number and the drive are set directly instead of being typed, so the timed part is
    // the scan alone.
    bench->program.values().current_disk_number = 7;
    bench->program.values().selected_drive = "A";
    state.ResumeTiming();
    ScanDiskette(bench->program);
    state.PauseTiming();
    std::string catalog = ReadWhole(catalog_path);
    added.clear();
    // New records are looked for behind the catalogue's original length, so this depends on the
    // scan appending and on the file having been cut back after the run before.
    for (size_t at = workload.catalog.size(); at < catalog.size();
         at += kCatalogRecordLength) {
      std::string name = catalog.substr(at, 12);
      // For a name of blanks only, find_last_not_of gives npos, and npos + 1 is 0, so the whole
      // name is erased. "FILE001.TXT " loses its one blank.
      name.erase(name.find_last_not_of(' ') + 1);
      added.push_back(name);
    }
    // The scan may add files in any order, while `names` is ascending. Comparing whole lists
    // catches missing, extra and doubled names alike.
    std::sort(added.begin(), added.end());
    Check(added == names, state, "the scan added other records");
    // Done ahead of the break below, so that a failed run also leaves the catalogue at its own
    // length. Removing a file that is not there is no error.
    std::filesystem::resize_file(catalog_path, workload.catalog.size());
    std::filesystem::remove(workload.PathOf(kAddLogFile));
    std::filesystem::remove(workload.PathOf(kResortFlagFile));
    TerminalCounters(state, bench->terminal);
    if (state.error_occurred()) break;
    bench.reset();
    state.ResumeTiming();
  }
}

}  // namespace

void AddFunctionCases(const CaseAdder& add) {
  add("DuplicateFinderWithSort",
      [](benchmark::State& state, const Workload& workload) {
        DuplicateFinderPaged(state, workload, true);
      });
  add("DuplicateFinder", [](benchmark::State& state, const Workload& workload) {
    DuplicateFinderPaged(state, workload, false);
  });
  add("SortAndReplace", SortAndReplace);
  add("SortAndPairScan", SortAndPairScan);
  add("Search", [](benchmark::State& state, const Workload& workload) {
    Search(state, workload, kCommonText);
  });
  add("SearchRare", [](benchmark::State& state, const Workload& workload) {
    Search(state, workload, kRareText);
  });
  add("Listing", Listing);
  add("EditorLocate", EditorLocate);
  // Shared, because the cases run after this function has returned and each closure has to keep
  // the folder and the names alive. The files are written here, at registration, even if neither
  // case is then run.
  auto diskettes = std::make_shared<Diskettes>();
  add("ScanImage224",
      [diskettes](benchmark::State& state, const Workload& workload) {
        Scan(state, workload, diskettes->image, diskettes->image_names);
      });
  add("ScanFolder10000",
      [diskettes](benchmark::State& state, const Workload& workload) {
        Scan(state, workload, diskettes->folder.PathOf("files"),
             diskettes->folder_names);
      });
  // One 1.44 MB diskette as a plain image, ImageDisk and gzip: the cost of
  // the decoding child beside the direct read.
  auto forms = std::make_shared<DisketteForms>();
  // The three forms are checked against one list of names, so each has to hold the same files.
  for (const auto& form : {std::pair{"ScanPlain1440k", &forms->plain},
                           std::pair{"ScanImageDisk1440k", &forms->image_disk},
                           std::pair{"ScanGzip1440k", &forms->gzip}}) {
    // Points into *forms, so the closure below captures `forms` as well; with the pointer alone,
    // the string would be gone by the time the case runs.
    const auto* path = form.second;
    add(form.first,
        [forms, path](benchmark::State& state, const Workload& workload) {
          Scan(state, workload, *path, forms->names);
        });
  }
}

}  // namespace vorplex::bench
