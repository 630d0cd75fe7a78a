// Functions run in a child process on a real 80 x 25 pseudo-terminal
// through the program's own terminal layer: what reaches the terminal is
// counted, and the keys of every page wait are typed on the terminal.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench_cases.h"
#include "bench_files.h"
#include "catalog/records.h"
#include "catalog/sort_catalog.h"
#include "functions/duplicate_finder.h"
#include "functions/search_catalog.h"
#include "platform/terminal/host_terminal.h"
#include "platform/terminal/terminal_test_screen.h"
#include "pty_program.h"
#include "pty_run.h"
#include "shell/error_handlers.h"
#include "shell/window.h"

namespace vorplex::bench {
namespace {

using Clock = std::chrono::steady_clock;

// The user's terminal as the program sees it, with a user who types the
// next key of a script (then blanks) at every wait: the time spent outside
// the waits is the program's busy time.
class TypingTerminal : public Terminal {
 public:
  TypingTerminal(Terminal& real, PtyLink& link, std::string keys,
                 PageCounter count_on_page)
      : real_(real),
        link_(link),
        keys_(std::move(keys)),
        count_on_page_(std::move(count_on_page)),
        busy_since_(Clock::now()) {}

  void Show(const CellGrid& cells, const CursorView& cursor,
            uint32_t changed_rows, bool urgent) override {
    CopyChangedRows(cells, frame_, changed_rows);
    real_.Show(cells, cursor, changed_rows, urgent);
  }
  std::optional<PcKey> ReadKey(bool wait) override {
    if (!wait) return real_.ReadKey(false);
    const Clock::time_point now = Clock::now();
    busy_ += now - busy_since_;
    std::optional<int64_t> on_page = count_on_page_(frame_);
    counted_ += on_page.value_or(0);
    pages_ += on_page.has_value();
    link_.Type(typed_ < keys_.size() ? keys_[typed_++] : ' ');
    std::optional<PcKey> key = real_.ReadKey(true);
    busy_since_ = Clock::now();
    return key;
  }
  void Beep() override { real_.Beep(); }

  // Ends the busy time and reports it with the pages and their count.
  void Report() {
    busy_ += Clock::now() - busy_since_;
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const double cpu =
        static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) /
            1e6;
    char text[160];
    std::snprintf(text, sizeof text, "%.6f %.6f %lld %lld",
                  std::chrono::duration<double>(busy_).count(), cpu,
                  static_cast<long long>(pages_),
                  static_cast<long long>(counted_));
    link_.Report(text);
  }

 private:
  Terminal& real_;
  PtyLink& link_;
  std::string keys_;
  size_t typed_ = 0;
  PageCounter count_on_page_;
  CellGrid frame_{};
  Clock::time_point busy_since_;
  Clock::duration busy_{};
  int64_t pages_ = 0;
  int64_t counted_ = 0;
};

// Runs `function` on a Program over the host terminal of the child.
int RunOnTerminal(const Workload& workload, PtyLink& link,
                  const std::string& keys, PageCounter count_on_page,
                  const std::function<void(Session&)>& function) {
  ::setenv("TERM", "xterm", 0);
  std::string error;
  std::unique_ptr<Terminal> host = OpenHostTerminal("UTF-8", error);
  if (!host) return 2;
  TypingTerminal terminal(*host, link, keys, std::move(count_on_page));
  {
    std::unique_ptr<HostFiles> files =
        MakePosixHostFiles(workload.folder.path());
    testing::RecordingPrinterPort printer;
    testing::FakeDriveMap drives;
    Session program(Devices{terminal, printer, drives, *files});
    ArmFatalErrorHandler(program);
    function(program);
  }
  terminal.Report();
  return 0;
}

// The child's report: busy seconds, CPU seconds, pages, what they listed.
struct TypedRun {
  double busy = 0;
  double cpu = 0;
  long long pages = 0;
  long long counted = -1;
};

TypedRun ParseReport(const std::string& report) {
  TypedRun run;
  if (std::sscanf(report.c_str(), "%lf %lf %lld %lld", &run.busy, &run.cpu,
                  &run.pages, &run.counted) != 4) {
    run.counted = -1;
  }
  return run;
}

// A function paged through on the terminal: the busy time is the
// iteration's time; bytes and busy time per page are reported.
void PagedOnTerminal(benchmark::State& state, const Workload& workload,
                     const std::string& keys, int64_t expected,
                     PageCounter count_on_page,
                     const std::function<void(Session&)>& function) {
  PtyOutput output;
  TypedRun run;
  for (auto _ : state) {
    output = RunInPty([&](PtyLink& link) {
      return RunOnTerminal(workload, link, keys, count_on_page, function);
    });
    run = ParseReport(output.report);
    state.SetIterationTime(run.busy);
    Check(output.ok, state, "the run on the terminal failed");
    Check(run.counted == expected, state,
          "counted " + std::to_string(run.counted) +
              " on the pages, expected " + std::to_string(expected));
  }
  const auto pages = static_cast<double>(run.pages);
  state.counters["pages"] = pages;
  state.counters["bytes"] = static_cast<double>(output.bytes);
  state.counters["bytes_per_page"] = static_cast<double>(output.bytes) / pages;
  state.counters["busy_ms_per_page"] = run.busy * 1e3 / pages;
  state.counters["cpu_s"] = run.cpu;
  state.counters["frames"] = static_cast<double>(output.frames);
}

// The text the terminal shows at `row` from column `first` to `last`,
// glyphs outside ASCII as '?'.
std::string ShownText(const testing::AnsiScreen& screen, int row, int first,
                      int last) {
  std::string text;
  for (int column = first; column <= last; ++column) {
    const char32_t glyph = screen.At(row, column).glyph;
    text += glyph < 0x80 ? static_cast<char>(glyph) : '?';
  }
  return text;
}

// The fields item, disk and other disk of each line `duplicates` printed.
std::vector<std::string> NumbersOfLines(const std::string& printed) {
  std::vector<std::string> numbers;
  size_t at = 0;
  for (size_t end; (end = printed.find('\n', at)) != std::string::npos;
       at = end + 1) {
    std::vector<std::string> fields;
    for (size_t field = at; field <= end;) {
      size_t tab = printed.find_first_of("\t\r\n", field);
      fields.push_back(printed.substr(field, tab - field));
      field = tab + 1;
      if (printed[tab] != '\t') break;
    }
    if (fields.size() >= 5) {
      numbers.push_back(fields[0] + " " + fields[2] + " " + fields[4]);
    }
  }
  return numbers;
}

// Whether a full page of the duplicate finder is drawn: its prompt, which
// the frame's rows bring after the pairs.
bool FullPageShown(const testing::AnsiScreen& screen) {
  return ShownText(screen, 23, 30, 52) == "HIT ANY KEY TO CONTINUE";
}

// The same fields of the pairs such a page shows.
std::vector<std::string> NumbersOnPage(const testing::AnsiScreen& screen) {
  const auto number = [&](int row, int first, int last) {
    std::string text = ShownText(screen, row, first, last);
    text.erase(0, text.find_first_not_of(' '));
    return text.substr(0, text.find(' '));
  };
  std::vector<std::string> numbers;
  for (int row = 5; row <= 21; ++row) {
    numbers.push_back(number(row, 9, 14) + " " + number(row, 28, 33) + " " +
                      number(row, 49, 55));
  }
  return numbers;
}

// Whether the terminal shows `text` on any row.
bool Shows(const testing::AnsiScreen& screen, std::string_view text) {
  for (int row = 1; row <= kScreenRows; ++row) {
    if (ShownText(screen, row, 1, kScreenColumns).find(text) !=
        std::string::npos) {
      return true;
    }
  }
  return false;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The first page of pairs with a pending sort, as a user gets it from the
// installed program on a terminal: vorplex duplicates | head -17 through
// the shell, timed from its start to the 17th line on the terminal; and
// menu choice 3, timed from the Enter that answers the hard-copy question
// to the first page of pairs drawn with its prompt. Each round runs both
// on the same catalogue with the sort pending.
void FirstPairsPageBesideHead(benchmark::State& state,
                              const Workload& workload) {
  const std::string folder = workload.folder.path();
  constexpr size_t kPage = 17;
  Check(workload.pairs >= static_cast<int64_t>(kPage), state,
        "fewer pairs than a full page");
  double screens = 0;
  double command = 0;
  bool ok = true;
  for (auto _ : state) {
    workload.PutCatalogWithSortPending();
    SettleWrites();
    std::string printed;
    Clock::time_point start = Clock::now();
    {
      PtyProgram pipeline(
          {"/bin/sh", "-c", "\"$0\" duplicates | head -17", VORPLEX_BINARY},
          folder);
      ok = pipeline.ReadUntil([&](std::string_view bytes) {
        printed.append(bytes);
        return NumbersOfLines(printed).size() >= kPage;
      });
      command = SecondsSince(start);
      ok = pipeline.Finish() && ok;
    }
    const std::vector<std::string> expected = NumbersOfLines(printed);

    workload.PutCatalogWithSortPending();
    SettleWrites();
    testing::AnsiScreen screen;
    PtyProgram menu({VORPLEX_BINARY}, folder);
    const auto shows = [&](const std::function<bool()>& condition) {
      return menu.ReadUntil([&](std::string_view bytes) {
        screen.Feed(bytes);
        return condition();
      });
    };
    ok = shows([&] {
           return Shows(screen, "TYPE THE FUNCTION YOU WISH TO PERFORM");
         }) &&
         ok;
    menu.Type("3\r");
    ok = shows([&] { return Shows(screen, "DO WANT A HARD COPY"); }) && ok;
    start = Clock::now();
    menu.Type("\r");
    ok = shows([&] { return FullPageShown(screen); }) && ok;
    screens = SecondsSince(start);
    ok = NumbersOnPage(screen) == expected && ok;
    menu.Terminate();
    ok = menu.Finish() && ok;
    state.SetIterationTime(screens);
    Check(ok && expected.size() == kPage, state,
          "the first page on the terminal differs from the command's");
    if (state.error_occurred()) break;
  }
  Check(ReadWhole(workload.PathOf(kCatalogFile)) == workload.sorted, state,
        "the sorted catalogue differs from std::sort of its records");
  state.counters["reference_s"] = command;
  state.counters["ratio"] = screens / command;
  workload.PutCatalog();
}

// The sort as the duplicate finder runs it: what reaches the terminal must
// stay within the refresh rate.
void SortOnTerminal(benchmark::State& state, const Workload& workload) {
  PtyOutput output;
  for (auto _ : state) {
    output = RunInPty([&](PtyLink& link) {
      int status = RunOnTerminal(
          workload, link, "",
          [](const CellGrid&) -> std::optional<int64_t> { return {}; },
          [](Session& program) {
            StandardScreen(program.console());
            program.console().PrintAt(4, 30, "SORTING");
            SortCatalogOnScreen(program);
          });
      if (status != 0) return status;
      return ReadWhole(workload.PathOf(kSortOutputFile)) == workload.sorted ? 0
                                                                            : 3;
    });
    state.SetIterationTime(output.seconds);
    Check(output.ok, state, "the sort on the terminal failed");
    // About 60 frames a second, and the first and the last frame.
    const double bound = 61.0 * output.seconds + 3;
    Check(static_cast<double>(output.frames) <= bound, state,
          std::to_string(output.frames) +
              " frames, more than the refresh rate allows");
  }
  state.counters["bytes"] = static_cast<double>(output.bytes);
  state.counters["frames"] = static_cast<double>(output.frames);
  state.counters["seconds"] = output.seconds;
}

}  // namespace

void AddTerminalCases(const CaseAdder& add) {
  add.self_timed("TerminalOfSort", SortOnTerminal);
  add.self_timed("TerminalFirstPairsPage", FirstPairsPageBesideHead);
  add.self_timed("TerminalPairs",
                 [](benchmark::State& state, const Workload& workload) {
                   workload.PutSortedCatalog();
                   PagedOnTerminal(state, workload, "\r", workload.pairs,
                                   PairsOnPage, DuplicateFinder);
                   workload.PutCatalog();
                 });
  add.self_timed(
      "TerminalSearch", [](benchmark::State& state, const Workload& workload) {
        PagedOnTerminal(state, workload, std::string(kCommonText) + "\r",
                        workload.common_matches, MatchesOnPage, SearchCatalog);
      });
}

}  // namespace vorplex::bench
