/*
 * Generates one catalogue and the results expected from it, restores its files between runs, and
 * counts the entries on a drawn screen. The expectations are computed once and kept in memory, so
 * the Put methods only write or remove files and can be repeated. BenchProgram runs a session on
 * the same folder, and cases pass their comparisons to Check.
 */
#include "workload.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "bench_files.h"
#include "catalog/records.h"
#include "catalog_generator.h"
#include "expected_results.h"
#include "shell/error_handlers.h"

namespace vorplex::bench {

// Members initialize in the order the struct declares them: folder must precede lines_path,
// catalog precede sorted, and sorted precede pairs.
Workload::Workload(int64_t records)
    : count(records),
      catalog(GenerateCatalog(records)),
      sorted(SortedCatalog(catalog)),
      listing(ListingBytes(catalog)),
      lines_path(folder.PathOf("lines.txt")),
      common_matches(CountMatches(catalog, kCommonText)),
      rare_matches(CountMatches(catalog, kRareText)),
      pairs(CountPairs(sorted)) {
  {
    std::string lines = CatalogAsLines(catalog);
    WriteWhole(lines_path, lines);
    sorted_lines = SortedLines(lines);
  }
  PutCatalog();
}

void Workload::PutCatalog() const { WriteWhole(PathOf(kCatalogFile), catalog); }

void Workload::PutCatalogWithSortPending() const {
  PutCatalog();
  WriteWhole(PathOf(kResortFlagFile), "NEW         ");
}

void Workload::PutSortedCatalog() const {
  WriteWhole(PathOf(kCatalogFile), sorted);
  std::remove(PathOf(kResortFlagFile).c_str());
}

// files and printer must stay declared before program, whose devices dereference both. A given
// drive_map remains the caller's.
BenchProgram::BenchProgram(const Workload& workload, DriveMap* drive_map,
                           std::unique_ptr<HostFiles> host_files)
    : files(host_files != nullptr ? std::move(host_files)
                                  : MakePosixHostFiles(workload.folder.path())),
      printer(MakeHostPrinterPort(workload.PathOf("printer.out"))),
      program(Devices{terminal, *printer,
                      drive_map != nullptr ? *drive_map : no_drives, *files}) {
  ArmFatalErrorHandler(program);
}

void SettleWrites() { ::sync(); }

void Check(bool condition, benchmark::State& state, const std::string& what) {
  // SkipWithError does not leave the calling function, so the code after a failed check still
  // runs.
  if (!condition) state.SkipWithError(what.c_str());
}

namespace {

bool Blank(const CellGrid& cells, int row, int first, int last) {
  for (char c : CellText(cells, row, first, last)) {
    if (c != ' ' && c != 0) return false;
  }
  return true;
}

constexpr char kHitAnyKey[] = "HIT ANY KEY TO CONTINUE";

}  // namespace

std::optional<int64_t> PairsOnPage(const CellGrid& cells) {
  // A full page waits at row 23; the last page at row 21, column 10.
  int last_row;
  if (CellText(cells, 23, 30, 52) == kHitAnyKey) {
    // Rows 5 to 21 hold up to 17 pairs.
    last_row = 21;
  } else if (CellText(cells, 21, 10, 32) == kHitAnyKey) {
    // Row 21 is left out because the prompt itself fills column 10 there and would count as a
    // pair.
    last_row = 20;
  } else {
    return std::nullopt;
  }
  int64_t pairs = 0;
  for (int row = 5; row <= last_row; ++row) {
    if (!Blank(cells, row, 10, 10)) ++pairs;
  }
  return pairs;
}

std::optional<int64_t> MatchesOnPage(const CellGrid& cells) {
  if (CellText(cells, 21, 5, 27) != kHitAnyKey) return std::nullopt;
  int64_t matches = 0;
  for (int row = 7; row <= 19; ++row) {
    if (!Blank(cells, row, 5, 16)) ++matches;
  }
  return matches;
}

}  // namespace vorplex::bench
