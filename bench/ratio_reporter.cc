/*
 * Collects benchmark results as they are reported and sets each measured time beside a reference,
 * with their ratio and, where there is one, a goal. ReportRuns fills rows_ and errors_;
 * PrintRatios then asks LinesOf for the lines of each catalogue size and prints them, so the
 * benchmarks must have run first. LinesOf reaches the results through Find, by benchmark name and
 * size. A measure that failed or did not run at a size is left out of that size's table. The
 * benchmark and counter names written here must match the registered ones exactly.
 */
#include "ratio_reporter.h"

#include <cmath>
#include <string_view>
#include <tuple>

#include "catalog/records.h"

namespace vorplex::bench {
namespace {

// The last size still counted as small: up to and including it, absolute time limits apply; above
// it, goals on ratios against references do.
constexpr int64_t kSmallCatalog = 32767;

// `format` must take exactly one double, as the compiler cannot check a format passed in a
// variable. Text beyond 63 characters is cut.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Zero or less means no measurement and gives an empty text. Otherwise 0.0123 becomes "12.30 ms"
// and 0.25 becomes "0.250 s".
std::string TimeText(double seconds) {
  if (seconds <= 0) return "";
  if (seconds < 0.1) return Format("%.2f ms", seconds * 1e3);
  return Format("%.3f s", seconds);
}

// "70,329"
std::string CountText(double value) {
  std::string digits = std::to_string(std::llround(value));
  // Works from the right, so that an inserted comma does not shift the places still to come:
  // 1234567 becomes "1234,567" at 4, then "1,234,567" at 1. Stopping above 0 keeps a comma from
  // leading "329".
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<size_t>(at), ",");
  }
  return digits;
}

std::string PagesText(double pages) {
  return CountText(pages) + (pages == 1 ? " page" : " pages");
}

// Judges the unrounded ratio, so 1.004 against a goal of 1.0 is MISSED although the ratio column
// shows "1.00".
std::string GoalText(double ratio, double goal) {
  return "<= " + Format("%.1f", goal) + ", " +
         (ratio <= goal ? "met" : "MISSED");
}

// `text` as a cell of a Markdown table: a bar inside it escaped.
std::string Cell(const std::string& text) {
  std::string cell;
  for (char c : text) {
    if (c == '|') cell += '\\';
    cell += c;
  }
  return cell;
}

}  // namespace

// The base class still prints its usual console table; this override only keeps results on the
// side, under the benchmark's function name. Find expects "/" and the size at the end of that
// name, so the size has to be part of the registered name, not a benchmark argument, which the
// library keeps in a separate field.
void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    const std::string& name = run.run_name.function_name;
    // An error outweighs any row stored under the same name, because Find checks errors_ first.
    if (run.error_occurred) {
      errors_[name] = run.error_message;
      continue;
    }
    // Single runs pass, and so does the median. With repetitions the median is reported after the
    // single runs and overwrites their row; without them the one run stands. Mean or deviation, if
    // let through, would replace the median.
    if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") {
      continue;
    }
    Row row;
    // The adjusted time is per iteration and in the run's own unit; dividing by the unit's
    // multiplier gives seconds: 12.5 ms / 1000 = 0.0125 s.
    row.seconds = run.GetAdjustedRealTime() /
                  benchmark::GetTimeUnitMultiplier(run.time_unit);
    for (const auto& [key, counter] : run.counters) {
      row.counters[key] = counter.value;
    }
    rows_[name] = row;
  }
}

// Returns a pointer into rows_, or null when the benchmark failed or has no result.
// Find("GnuSort", 32767) looks up "GnuSort/32767".
const RatioReporter::Row* RatioReporter::Find(const std::string& name,
                                              int64_t size) const {
  std::string key = name + "/" + std::to_string(size);
  if (errors_.count(key) != 0) return nullptr;
  auto found = rows_.find(key);
  return found == rows_.end() ? nullptr : &found->second;
}

// Gives 0.0 for a missing result, which the callers below take as a sign to leave the line or its
// ratio out.
double RatioReporter::Seconds(const std::string& name, int64_t size) const {
  const Row* row = Find(name, size);
  return row == nullptr ? 0.0 : row->seconds;
}

// Gives 0.0 both for a missing row and for a missing counter, so a label can be built before it is
// known whether its line will appear.
double RatioReporter::Counter(const std::string& name, int64_t size,
                              const std::string& counter) const {
  const Row* row = Find(name, size);
  if (row == nullptr) return 0.0;
  auto found = row->counters.find(counter);
  return found == row->counters.end() ? 0.0 : found->second;
}

// Builds the table for one catalogue size, in the order printed. The size also decides which goals
// apply; lines without one are for information.
std::vector<RatioReporter::Line> RatioReporter::LinesOf(int64_t size) const {
  std::vector<Line> lines;
  // The two flags overlap: 10,000,000 records are both large and huge, 2,000,000 are large only.
  const bool large = size > kSmallCatalog;
  const bool huge = size >= 10'000'000;
  // `goal` 0: no goal at this size.
  auto ratio = [&](std::string measure, const char* function,
                   std::string reference_label, const char* reference,
                   double goal) {
    // Both times are needed: the early return skips measures not run at this size and avoids a
    // division by zero. With f = 0.4 s and r = 1.0 s the ratio is "0.40", and a goal of 0.5 gives
    // "<= 0.5, met".
    const double f = Seconds(function, size);
    const double r = Seconds(reference, size);
    if (f <= 0 || r <= 0) return;
    const double times = f / r;
    lines.push_back(Line{std::move(measure), TimeText(f),
                         std::move(reference_label) + " " + TimeText(r),
                         Format("%.2f", times),
                         goal > 0 ? GoalText(times, goal) : ""});
  };
  // Without a SortAndPairScan row this becomes "0", but the line using it is then dropped by
  // `ratio`.
  const std::string pairs =
      CountText(Counter("SortAndPairScan", size, "pairs"));
  ratio("sort and pair scan (" + pairs + " pairs)", "SortAndPairScan",
        "GNU sort", "GnuSort", large ? 0.5 : 0);
  ratio("sort and pair scan", "SortAndPairScan", "key-prefix std::sort",
        "KeySort", large ? 0.8 : 0);
  ratio("sort and pair scan", "SortAndPairScan", "read + std::sort + write",
        "StdSort", 0);
  ratio("duplicate finder with sort, paged through", "DuplicateFinderWithSort",
        "GNU sort", "GnuSort", 0);
  ratio("duplicate finder with sort, paged through", "DuplicateFinderWithSort",
        "key-prefix std::sort", "KeySort", 0);
  ratio("vorplex duplicates with sort, to /dev/null", "CommandDuplicates",
        "GNU sort", "GnuSort", 0);
  ratio("sort and replacement alone", "SortAndReplace", "GNU sort", "GnuSort",
        0);
  ratio("key-prefix std::sort", "KeySort", "GNU sort", "GnuSort", 0);
  ratio("GNU sort, one thread", "GnuSortOneThread", "GNU sort", "GnuSort", 0);
  ratio("search \"Z9Q\" (" + PagesText(Counter("SearchRare", size, "pages")) +
            ")",
        "SearchRare", "grep -c -a -F", "GrepRare", large ? 0.5 : 0);
  ratio("search \"GAM\" (" + PagesText(Counter("Search", size, "pages")) + ")",
        "Search", "grep -c -a -F", "Grep", 0);
  ratio("listing into a file", "Listing", "cat to a file", "CatToFile",
        huge ? 2.0 : 0);
  ratio("editor locate, whole catalogue", "EditorLocate", "cat to /dev/null",
        "CatToNull", huge ? 1.0 : 0);
  // The command line, each timed beside its tool in one run of its own.
  // `goal` 0: reported, no goal.
  for (const auto& [measure, name, reference, goal] :
       {std::tuple{"vorplex add, 300 images of 224 files, facts included",
                   "CommandAdd300Images", "mdir of the same images", 1.0},
        std::tuple{"vorplex add, re-scan of 300 images, facts included",
                   "CommandRescan300Images", "mdir of the same images", 1.0},
        std::tuple{"vorplex add, 120 ImageDisk images, one run each",
                   "CommandAdd120ImageDisk", "the same as plain images", 2.0},
        std::tuple{"vorplex add, 120 gzip images, one run each",
                   "CommandAdd120Gzip", "the same as plain images", 2.0},
        std::tuple{"vorplex add, 120 ImageDisk images in one run",
                   "CommandAdd120ImageDiskInOneRun", "the same as plain images",
                   0.0},
        std::tuple{"vorplex add, 120 gzip images in one run",
                   "CommandAdd120GzipInOneRun", "the same as plain images",
                   0.0},
        std::tuple{"vorplex find \"Z9Q\"", "CommandFind", "grep -c -a -F", 1.0},
        std::tuple{"vorplex list --format=csv to /dev/null", "CommandListCsv",
                   "cat to /dev/null", 3.0},
        std::tuple{"vorplex list --format=csv to a file",
                   "CommandListCsvToFile", "cat to a file", 3.0},
        std::tuple{"vorplex disks --format=csv, 32,767 disks", "CommandDisks",
                   "sqlite3 -csv of the same rows", 3.0},
        std::tuple{"vorplex list --long --format=csv", "CommandListLong",
                   "sqlite3 -csv of the same rows", 3.0}}) {
    const Row* row = Find(name, size);
    // These rows carry their reference with them as counters instead of having a second benchmark.
    // A row that has "reference_s" must have "ratio" too, since at() throws for a missing key.
    if (row == nullptr || !row->counters.contains("reference_s")) continue;
    // Taken from the counter, not worked out from the two times shown, so after repetitions it
    // need not equal their quotient.
    const double times = row->counters.at("ratio");
    lines.push_back(Line{measure, TimeText(row->seconds),
                         std::string(reference) + " " +
                             TimeText(row->counters.at("reference_s")),
                         Format("%.2f", times),
                         goal > 0 ? GoalText(times, goal) : ""});
  }
  // The floors: a durable copy of the catalogue, and the command's own
  // first page.
  if (const Row* row = Find("CommandDuplicatesBesideCopy", size)) {
    // Here and in the blocks below, the counters are read without a check: a benchmark that
    // reports a row under this name must set each counter used, or at() throws.
    const double times = row->counters.at("ratio");
    lines.push_back(Line{"vorplex duplicates with sort", TimeText(row->seconds),
                         "dd conv=fsync of the catalogue " +
                             TimeText(row->counters.at("reference_s")),
                         Format("%.2f", times),
                         size >= 2'000'000 ? GoalText(times, 2.0) : ""});
  }
  if (const Row* row = Find("TerminalFirstPairsPage", size)) {
    const double times = row->counters.at("ratio");
    lines.push_back(Line{
        "first page of pairs on a pty, sort pending", TimeText(row->seconds),
        "vorplex duplicates | head -17 " +
            TimeText(row->counters.at("reference_s")),
        Format("%.2f", times), large ? GoalText(times, 1.2) : ""});
  }
  // One row yields two lines. The time is held to a fixed limit of one second at every size, with
  // no reference and no ratio.
  if (const Row* twins = Find("CommandDuplicatesContent", size)) {
    lines.push_back(Line{
        "vorplex duplicates --content (" +
            CountText(twins->counters.at("twins")) + " lines)",
        TimeText(twins->seconds), "", "",
        std::string("<= 1 s, ") + (twins->seconds <= 1.0 ? "met" : "MISSED")});
    // A ratio of sizes, not of times, hence the empty time column.
    const double times = twins->counters.at("db_x_catalog");
    lines.push_back(Line{"size of VORPLEX.SQLITE", "", "the catalogue's",
                         Format("%.2f", times), GoalText(times, 3.0)});
  }
  // The goals of these two lines do not depend on the catalogue size; they appear wherever both
  // benchmarks ran.
  ratio("vorplex add of a 1.44 MB ImageDisk image", "CommandAddImageDisk1440k",
        "vorplex add of the plain image", "CommandAddPlain1440k", 3.0);
  ratio("vorplex add of a 1.44 MB gzip image", "CommandAddGzip1440k",
        "vorplex add of the plain image", "CommandAddPlain1440k", 3.0);
  ratio("listing of a 1.44 MB ImageDisk image, in process",
        "ScanImageDisk1440k", "the plain image", "ScanPlain1440k", 0);
  ratio("listing of a 1.44 MB gzip image, in process", "ScanGzip1440k",
        "the plain image", "ScanPlain1440k", 0);
  // Sets the memory peak against the catalogue's own size, record count times record length in
  // units of 1e6 bytes. The ratio comes from the counter, and its goal of 1.5 applies only above
  // the small size.
  if (const Row* sort = Find("DuplicateFinderWithSort", size)) {
    const double times = sort->counters.at("peak_x_catalog");
    lines.push_back(
        Line{"peak memory of the sort",
             Format("%.1f MB", sort->counters.at("peak_MB")),
             "catalogue " + Format("%.1f MB", static_cast<double>(size) *
                                                  kCatalogRecordLength / 1e6),
             Format("%.2f", times), large ? GoalText(times, 1.5) : ""});
  }
  // The same paging on a real terminal and through the benchmark terminal.
  auto on_terminal = [&](std::string measure, const char* pty,
                         const char* in_process) {
    // Unlike `ratio`, this keeps the line when only the in-process time is missing; the ratio
    // column then stays empty.
    const Row* row = Find(pty, size);
    const double reference = Seconds(in_process, size);
    if (row == nullptr) return;
    const double pages = row->counters.at("pages");
    // The last field, where other lines hold a goal, carries the time and bytes per page here, so
    // nothing is judged.
    Line line{
        std::move(measure) + ", " + CountText(pages) + " pages",
        TimeText(row->seconds) + " busy",
        "benchmark terminal " + TimeText(reference), "",
        "reported: " + Format("%.2f ms", row->counters.at("busy_ms_per_page")) +
            " and " + CountText(row->counters.at("bytes_per_page")) +
            " bytes a page"};
    if (reference > 0) line.ratio = Format("%.2f", row->seconds / reference);
    lines.push_back(std::move(line));
  };
  on_terminal("duplicate finder paged on a pty", "TerminalPairs",
              "DuplicateFinder");
  on_terminal("search \"GAM\" paged on a pty", "TerminalSearch", "Search");
  if (const Row* pty = Find("TerminalOfSort", size)) {
    lines.push_back(Line{"sort on a pty", TimeText(pty->seconds),
                         CountText(pty->counters.at("bytes")) + " bytes in " +
                             CountText(pty->counters.at("frames")) + " frames",
                         "", "bounded by the refresh rate"});
  }
  // Times with nothing to compare them with, useful for reading the other lines: a short command's
  // time includes the start of its process.
  for (const auto& [label, name] :
       {std::pair{"process start of cat", "CatStart"},
        std::pair{"process start of grep", "GrepStart"},
        std::pair{"process start of sort", "SortStart"},
        std::pair{"scan, 224-file FAT12 image", "ScanImage224"},
        std::pair{"scan, folder of 10,000 files", "ScanFolder10000"}}) {
    if (double s = Seconds(name, size); s > 0) {
      lines.push_back(Line{label, TimeText(s), "", "", ""});
    }
  }
  // Each fast path beside its plain path; the rule that keeps it spans the
  // run on all cores and the one on two.
  for (const auto& [measure, fast, plain] :
       {std::tuple{"fast path: the listing's runs on workers",
                   "FastListingRuns", "PlainListingRuns"},
        std::tuple{"fast path: the search's blocks on workers",
                   "FastSearchBlocks", "PlainSearchBlocks"},
        std::tuple{"fast path: the sort's read, layout and buckets on workers",
                   "FastSortPass", "PlainSortPass"},
        std::tuple{"fast path: the sort's records in the page cache",
                   "FastSortOfView", "PlainSortOfView"},
        std::tuple{"fast path: the old catalogue closed apart, then a read",
                   "FastReplaceAndRead", "PlainReplaceAndRead"},
        std::tuple{"fast path: the duplicates' lines on workers",
                   "FastPairLines", "PlainPairLines"},
        std::tuple{"fast path: AVX2 search of the catalogue's bytes",
                   "WideFindText", "PlainFindText"},
        std::tuple{"fast path: SSE2 search of the catalogue's bytes",
                   "Sse2FindText", "PlainFindText"},
        std::tuple{"fast path: AVX2 export lines", "WideExportLines",
                   "PlainExportLines"},
        std::tuple{"fast path: SSE2 printable count of the listing's lines",
                   "Sse2PrintableCount", "PlainPrintableCount"}}) {
    const double f = Seconds(fast, size);
    const double p = Seconds(plain, size);
    // A pair needs both halves, and below 1 the fast path wins: 0.8 s against 1.0 s gives "0.80".
    // The goal text is fixed, with no "met" or "MISSED", because one run cannot settle a rule
    // about two.
    if (f <= 0 || p <= 0) continue;
    lines.push_back(Line{measure, TimeText(f), "plain path " + TimeText(p),
                         Format("%.2f", f / p),
                         "kept at <= 0.91 here or on two cores, <= 1.0 on "
                         "both"});
  }
  // Small catalogues are held to an absolute limit instead. The comparison is strict, so exactly
  // 0.1 s is MISSED. Several of these measures thus appear a second time, after their ratio lines.
  if (!large) {
    for (const auto& [label, name] :
         {std::pair{"duplicate finder with sort", "DuplicateFinderWithSort"},
          std::pair{"sort and replacement alone", "SortAndReplace"},
          std::pair{"sort and pair scan", "SortAndPairScan"},
          std::pair{"search \"GAM\"", "Search"},
          std::pair{"listing into a file", "Listing"},
          std::pair{"editor locate", "EditorLocate"}}) {
      if (double s = Seconds(name, size); s > 0) {
        lines.push_back(
            Line{label, TimeText(s), "", "",
                 std::string("< 0.1 s, ") + (s < 0.1 ? "met" : "MISSED")});
      }
    }
  }
  return lines;
}

// Prints the sizes in the order given, to standard output and, unless `markdown` is null, to that
// file as well. The file stays open for the caller.
void RatioReporter::PrintRatios(const std::vector<int64_t>& sizes,
                                std::FILE* markdown) const {
  std::printf(
      "\nRatios: median time of the function / median time of the "
      "reference\n");
  // Failures come first and once for all sizes, each name including its size. They explain lines
  // absent from the tables below.
  for (const auto& [name, message] : errors_) {
    std::printf("  FAILED %s: %s\n", name.c_str(), message.c_str());
    if (markdown != nullptr) {
      std::fprintf(markdown, "FAILED %s: %s\n\n", name.c_str(),
                   message.c_str());
    }
  }
  for (int64_t size : sizes) {
    const std::vector<Line> lines = LinesOf(size);
    const std::string records = CountText(static_cast<double>(size));
    std::printf("%s records:\n", records.c_str());
    for (const Line& line : lines) {
      // The widths pad but do not cut, so a longer measure pushes the rest of its line to the
      // right.
      std::printf("  %-52s %14s  %-42s %6s  %s\n", line.measure.c_str(),
                  line.time.c_str(), line.reference.c_str(), line.ratio.c_str(),
                  line.goal.c_str());
    }
    // Skips only the Markdown half; the console lines for this size are already out.
    if (markdown == nullptr) continue;
    // The temporary string from Format lives until the whole call ends, so its c_str() is still
    // valid while fprintf reads it.
    std::fprintf(markdown,
                 "%s records (%s):\n\n| Measure | Time | Reference | Ratio | "
                 "Goal |\n|---|---|---|---|---|\n",
                 records.c_str(),
                 Format("%.0f MB",
                        static_cast<double>(size) * kCatalogRecordLength / 1e6)
                     .c_str());
    for (const Line& line : lines) {
      // Only the measure and the reference are escaped: a reference such as "vorplex duplicates |
      // head -17" holds a bar that would open a new column, while times, ratios and goals hold
      // none.
      std::fprintf(markdown, "| %s | %s | %s | %s | %s |\n",
                   Cell(line.measure).c_str(), line.time.c_str(),
                   Cell(line.reference).c_str(), line.ratio.c_str(),
                   line.goal.c_str());
    }
    // The blank line ends the Markdown table; without it the next size's heading would be read as
    // another row.
    std::fprintf(markdown, "\n");
  }
}

}  // namespace vorplex::bench
