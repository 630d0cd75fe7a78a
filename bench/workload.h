// What every benchmark case works on: one catalogue size with its files in
// a folder of its own, the results the functions must give on it, and a
// Program over the benchmark terminal, a printer file and that folder.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bench_terminal.h"
#include "platform/drives/drive_map.h"
#include "platform/files/host_files.h"
#include "platform/printer/printer_port.h"
#include "shell/session.h"
#include "support/test_program.h"

namespace vorplex::bench {

// A text in one name in fifty (a common first syllable), and one that a
// few dozen names hold: the search's cost with many pages to show, and
// with almost only the reading of the catalogue.
inline constexpr char kCommonText[] = "GAM";
inline constexpr char kRareText[] = "Z9Q";

struct Workload {
  explicit Workload(int64_t records);
  std::string PathOf(const std::string& name) const {
    return folder.PathOf(name);
  }
  // Puts the generated, unsorted catalogue in place.
  void PutCatalog() const;
  // The same with the re-sort flag set, as a scan leaves them.
  void PutCatalogWithSortPending() const;
  // Puts the sorted catalogue in place, with no sort pending.
  void PutSortedCatalog() const;
  int64_t MatchesOf(std::string_view text) const {
    return text == kCommonText ? common_matches : rare_matches;
  }

  int64_t count;
  testing::TempFolder folder;
  std::string catalog;
  std::string sorted;        // as the sort writes it
  std::string listing;       // the listing's printer bytes
  std::string lines_path;    // the records as text lines
  std::string sorted_lines;  // those lines as `sort` orders them in "C"
  int64_t common_matches;
  int64_t rare_matches;
  int64_t pairs;
};

// A session over the benchmark terminal, a printer file and the workload's
// folder, with the program-wide trap armed as in every menu pass.
struct BenchProgram {
  // Over `host_files` when given, else the host's files of the workload's
  // folder.
  explicit BenchProgram(const Workload& workload, DriveMap* drive_map = nullptr,
                        std::unique_ptr<HostFiles> host_files = nullptr);
  BenchTerminal terminal;
  testing::FakeDriveMap no_drives;
  std::unique_ptr<HostFiles> files;
  std::unique_ptr<PrinterPort> printer;
  Session program;
};

// Writes back every file's pending bytes, so that each run that writes files
// starts with nothing left to write back by the runs before it. Called
// with the timing paused.
void SettleWrites();

// Marks the run as failed with `what` unless `condition` holds.
void Check(bool condition, benchmark::State& state, const std::string& what);

// The pairs the duplicate finder lists on the page `cells` shows at a wait;
// empty for a screen that is no page of pairs.
std::optional<int64_t> PairsOnPage(const CellGrid& cells);
// The matches the search lists on the page `cells` shows at a wait.
std::optional<int64_t> MatchesOnPage(const CellGrid& cells);
using PageCounter = std::optional<int64_t> (*)(const CellGrid&);

using CaseRun = std::function<void(benchmark::State&, const Workload&)>;
using CaseRegistrar = std::function<benchmark::internal::Benchmark*(
    const std::string& name, CaseRun run)>;

// Adds benchmark cases run on one workload; each returns the registered
// benchmark for further settings.
struct CaseAdder {
  // Timed by the wall clock around each iteration.
  benchmark::internal::Benchmark* operator()(const std::string& name,
                                             CaseRun run) const {
    return timed(name, std::move(run));
  }
  CaseRegistrar timed;
  // The run sets each iteration's time (State::SetIterationTime).
  CaseRegistrar self_timed;
};

}  // namespace vorplex::bench
