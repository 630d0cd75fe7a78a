/*
 * Runs the duplicate finder over small catalogues and checks the screen, the printer bytes and the
 * files it leaves behind. A test usually writes its data, then scripts the terminal in the order
 * the program reads it: the answer to the hard-copy question, a Then block that looks at the
 * screen during the wait, and a key that lets the finder go on. The flag file decides whether the
 * catalogue is sorted first; the scan then compares neighbouring records and lists agreeing base
 * names, 17 pairs to a page.
 */
#include "functions/duplicate_finder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "catalog/records.h"
#include "support/param_name.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

using Records = std::vector<CatalogRecord>;

constexpr char kHeader[] =
    " ITEM #      NAME     DISK #       NAME      DISK #";
constexpr char kHitAnyKey[] = "HIT ANY KEY TO CONTINUE";
constexpr char kErrorNote[] = "   <---POSSIBLE ERROR";
constexpr char kArjNote[] = "   <---POSSIBLE ARJ FILE";

// `text` must not be longer than `width`: the unsigned difference would wrap round to a huge
// length.
std::string Padded(const std::string& text, size_t width) {
  return text + std::string(width - text.size(), ' ');
}

// The printer line of one pair.
std::string PrinterLine(const std::string& name1, const std::string& disk1,
                        const std::string& name2, const std::string& disk2) {
  // Disk numbers come in with their sign column, so -5 and 12 are passed as "-5" and " 12", and
  // each is followed by one blank. The screen's item number and note have no place here.
  return Padded(name1, 12) + disk1 + " " + Padded(name2, 12) + disk2 + " " +
         "\r\n";
}

// Runs the finder with `answer` to the hard-copy question and one key for
// every wait.
RunResult RunFinder(TestProgram& test, const std::string& answer,
                    int waits = 1) {
  test.terminal.Line(answer);
  for (int i = 0; i < waits; ++i) test.terminal.Type("k");
  return test.Run(DuplicateFinder);
}

TEST(DuplicateFinder, ShowsThePairLineInItsColumns) {
  TestProgram test;
  test.WriteCatalog({MakeRecord("FOO.ARJ", 3), MakeRecord("FOO.ZIP", 3)});
  test.terminal.Line("N").Then([&] {
    EXPECT_EQ(test.Text(3, 6, 27), "DO WANT A HARD COPY ? ");
    EXPECT_EQ(test.Text(4, 5, 55), kHeader);
    EXPECT_EQ(test.Text(5, 5, 72),
              "     1    FOO.ARJ       3    FOO.ZIP         3 " +
                  std::string(kErrorNote));
    EXPECT_EQ(test.Text(6, 5, 75), std::string(71, ' '));
    EXPECT_EQ(test.Text(21, 10, 32), kHitAnyKey);
    const Cell& digit = test.At(5, 10);
    EXPECT_EQ(digit.attribute, 1 * 16 + 3);
  });
  test.terminal.Type("k");
  EXPECT_EQ(test.Run(DuplicateFinder).kind, RunResult::kReturned);
  EXPECT_FALSE(test.program.files().IsOpen(1));
  EXPECT_FALSE(test.program.files().IsOpen(6));
  // The key that ended the wait is left for the menu.
  EXPECT_EQ(test.program.keyboard().PollKey(), "k");
}

struct PairCase {
  const char* first;
  int16_t first_disk;
  const char* second;
  int16_t second_disk;
  bool pair;
  const char* note;
};

class DuplicateFinderPairs : public ::testing::TestWithParam<PairCase> {};

TEST_P(DuplicateFinderPairs, ListsAgreeingBaseNamesWithTheirNote) {
  const PairCase& c = GetParam();
  TestProgram test;
  test.WriteCatalog(
      {MakeRecord(c.first, c.first_disk), MakeRecord(c.second, c.second_disk)});
  test.terminal.Line("N").Then([&] {
    if (c.pair) {
      EXPECT_EQ(test.Text(5, 15, 26), Padded(c.first, 12));
      EXPECT_EQ(test.Text(5, 34, 45), Padded(c.second, 12));
      // Columns 52 to 75 hold exactly the 24 characters of the longer note, so the padded text
      // also shows leftovers after a short note or where none is due.
      EXPECT_EQ(test.Text(5, 52, 75), Padded(c.note, 24));
    } else {
      EXPECT_EQ(test.Text(5, 5, 75), std::string(71, ' '));
    }
  });
  test.terminal.Type("k");
  EXPECT_EQ(test.Run(DuplicateFinder).kind, RunResult::kReturned);
}

// In these cases one shared disk gives the error note whatever the extensions. On different disks
// the order matters: .ARJ after .ARC gets the ARJ note, .ARJ before .ZIP gets none. FILE.C and
// FILE.H agree although their extensions have one letter, while README and README.TXT do not.
INSTANTIATE_TEST_SUITE_P(
    Notes, DuplicateFinderPairs,
    ::testing::Values(
        PairCase{"GAME.ARJ", 2, "GAME.ZIP", 5, true, ""},
        PairCase{"GAME.ARC", 2, "GAME.ARJ", 5, true, kArjNote},
        PairCase{"GAME.ARJ", 4, "GAME.ZIP", 4, true, kErrorNote},
        PairCase{"GAME.ARC", 4, "GAME.ARJ", 4, true, kErrorNote},
        PairCase{"FILE.C", 1, "FILE.H", 2, true, ""},
        PairCase{"README", 1, "README.TXT", 2, false, ""},
        PairCase{"GAME.ZIP", 1, "GAMES.ZIP", 1, false, ""},
        // Names shorter than three characters are their own base names.
        PairCase{"A", 1, "A", 2, true, ""},
        PairCase{"GO", 7, "GO", 7, true, kErrorNote},
        PairCase{"A", 1, "B", 1, false, ""},
        PairCase{"GO", 1, "GO.ARJ", 1, false, ""}),
    [](const auto& param_info) {
      // Disk numbers are part of the name because GAME.ARJ with GAME.ZIP occurs twice and
      // GoogleTest refuses equal names. A negative disk would put a minus sign there, which it
      // does not accept either.
      const PairCase& c = param_info.param;
      return ParamName(c.first) + "_On" + std::to_string(c.first_disk) + "_" +
             ParamName(c.second) + "_On" + std::to_string(c.second_disk);
    });

struct AnswerCase {
  const char* answer;
  bool hard_copy;
};

class DuplicateFinderHardCopy : public ::testing::TestWithParam<AnswerCase> {};

// Blanks around the answer are ignored, but not within it, and lower case counts as no. The pair
// on disk 3 has an error note on the screen; its printed line ends after the second disk number.
TEST_P(DuplicateFinderHardCopy, PrintsOnlyForYOrYes) {
  TestProgram test;
  test.WriteCatalog({MakeRecord("FOO.ARJ", 3), MakeRecord("FOO.ZIP", 3),
                     MakeRecord("BAR.ZIP", -5), MakeRecord("BAR.ZIP", 12)});
  EXPECT_EQ(RunFinder(test, GetParam().answer).kind, RunResult::kReturned);
  const std::string expected = PrinterLine("FOO.ARJ", " 3", "FOO.ZIP", " 3") +
                               PrinterLine("BAR.ZIP", "-5", "BAR.ZIP", " 12");
  EXPECT_EQ(test.printer.bytes, GetParam().hard_copy ? expected : "");
  EXPECT_FALSE(test.printer.is_open);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DuplicateFinderHardCopy,
    ::testing::Values(AnswerCase{"Y", true}, AnswerCase{"YES", true},
                      AnswerCase{"  Y", true}, AnswerCase{"YES  ", true},
                      AnswerCase{"y", false}, AnswerCase{"yes", false},
                      AnswerCase{"YE", false}, AnswerCase{"", false},
                      AnswerCase{"   ", false}, AnswerCase{"Y E S", false}),
    [](const auto& param_info) { return ParamName(param_info.param.answer); });

// A.ZIP and A.ARJ share a base name but B.ZIP stands between them, and without a sort only
// neighbours are compared, so no pair appears. The run leaves an empty flag file, which does not
// ask for a sort the next time.
TEST(DuplicateFinder, WithoutAFlagFileScansTheStoredOrder) {
  TestProgram test;
  const Records catalog = {MakeRecord("A.ZIP", 1), MakeRecord("B.ZIP", 1),
                           MakeRecord("A.ARJ", 2)};
  test.WriteCatalog(catalog);
  EXPECT_EQ(RunFinder(test, "N").kind, RunResult::kReturned);
  EXPECT_EQ(test.Text(5, 5, 75), std::string(71, ' '));
  EXPECT_TRUE(test.FileExists(kResortFlagFile));
  EXPECT_EQ(test.ReadFile(kResortFlagFile), "");
  EXPECT_FALSE(test.FileExists(kSortOutputFile));
  EXPECT_EQ(test.ReadCatalog(), catalog);
}

struct FlagCase {
  const char* flag;
  bool sorts;
};

class DuplicateFinderFlag : public ::testing::TestWithParam<FlagCase> {};

TEST_P(DuplicateFinderFlag, SortsAndReplacesTheCatalogueWhenFlaggedNew) {
  TestProgram test;
  // GAME.ZIP and GAME.ARJ are kept apart by OTHER, so a pair appears only if the sort ran. ~TILDE
  // begins with a character above the letters and has to stay last.
  const Records catalog = {MakeRecord("GAME.ZIP", 5), MakeRecord("OTHER", 1),
                           MakeRecord("GAME.ARJ", 2), MakeRecord("~TILDE", 3)};
  test.WriteCatalog(catalog);
  test.WriteFile(kResortFlagFile, GetParam().flag);
  test.terminal.Line("N").Then([&] {
    EXPECT_EQ(test.Text(4, 5, 55), kHeader);
    if (GetParam().sorts) {
      EXPECT_EQ(test.Text(5, 15, 26), Padded("GAME.ARJ", 12));
      EXPECT_EQ(test.Text(5, 34, 45), Padded("GAME.ZIP", 12));
    } else {
      EXPECT_EQ(test.Text(5, 5, 75), std::string(71, ' '));
    }
  });
  test.terminal.Type("k");
  EXPECT_EQ(test.Run(DuplicateFinder).kind, RunResult::kReturned);
  if (GetParam().sorts) {
    EXPECT_EQ(test.ReadCatalog(),
              (Records{catalog[2], catalog[0], catalog[1], catalog[3]}));
    EXPECT_FALSE(test.FileExists(kResortFlagFile));
    EXPECT_FALSE(test.FileExists(kSortOutputFile));
  } else {
    EXPECT_EQ(test.ReadCatalog(), catalog);
    EXPECT_EQ(test.ReadFile(kResortFlagFile), GetParam().flag);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Flags, DuplicateFinderFlag,
    ::testing::Values(FlagCase{"NEW         ", true}, FlagCase{"NEW", true},
                      FlagCase{"NE", false}, FlagCase{"OLD         ", false}),
    [](const auto& param_info) { return ParamName(param_info.param.flag); });

// `count` records of one base name give count - 1 pairs.
Records SameBase(int count) {
  Records records;
  // Pair n is made of records n and n + 1: the eighteenth is A.Z28 with A.Z29.
  for (int i = 1; i <= count; ++i) {
    records.push_back(MakeRecord("A.Z" + std::to_string(10 + i), 1));
  }
  return records;
}

// The 17 pairs take rows 5 to 21. The last one stands in the row of the usual end message, so the
// page's prompt goes to row 23. As the page is full, the finder opens another although no pair is
// left, and ends there.
TEST(DuplicateFinder, SeventeenPairsFillAPageAndLeaveAnEmptyOne) {
  TestProgram test;
  test.WriteCatalog(SameBase(18));
  test.terminal.Line("N").Then([&] {
    EXPECT_EQ(test.Text(21, 9, 12), " 17 ");
    EXPECT_EQ(test.Text(23, 30, 52), kHitAnyKey);
    EXPECT_EQ(test.Text(21, 10, 32).find(kHitAnyKey), std::string::npos);
  });
  test.terminal.Type("a").Then([&] {
    EXPECT_EQ(test.Text(3, 6, 27), std::string(22, ' '));
    EXPECT_EQ(test.Text(4, 5, 55), kHeader);
    for (int row = 5; row <= 20; ++row) {
      EXPECT_EQ(test.Text(row, 5, 75), std::string(71, ' ')) << row;
    }
    EXPECT_EQ(test.Text(21, 10, 32), kHitAnyKey);
    EXPECT_EQ(test.Text(23, 30, 52), std::string(23, ' '));
  });
  test.terminal.Type("b");
  EXPECT_EQ(test.Run(DuplicateFinder).kind, RunResult::kReturned);
  // Waiting does not take the key: both are still in the keyboard's buffer, in the order they were
  // typed.
  EXPECT_EQ(test.program.keyboard().PollKey(), "a");
  EXPECT_EQ(test.program.keyboard().PollKey(), "b");
}

TEST(DuplicateFinder, TheEighteenthPairOpensTheSecondPage) {
  TestProgram test;
  test.WriteCatalog(SameBase(19));
  test.terminal.Line("N").Type("a").Then([&] {
    EXPECT_EQ(test.Text(5, 9, 12), " 18 ");
    EXPECT_EQ(test.Text(5, 15, 26), Padded("A.Z28", 12));
    EXPECT_EQ(test.Text(5, 34, 45), Padded("A.Z29", 12));
    EXPECT_EQ(test.Text(6, 5, 75), std::string(71, ' '));
    EXPECT_EQ(test.Text(21, 10, 32), kHitAnyKey);
  });
  test.terminal.Type("b");
  EXPECT_EQ(test.Run(DuplicateFinder).kind, RunResult::kReturned);
}

TEST(DuplicateFinder, AWideFirstDiskNumberPushesTheRestToTheNextRow) {
  struct Wide {
    int16_t disk;
    const char* shown;  // columns 28 to 34
  };
  for (Wide wide : {Wide{10000, " 10000 "}, Wide{-10000, "-10000 "}}) {
    TestProgram test;
    test.WriteCatalog({MakeRecord("X.ZIP", wide.disk), MakeRecord("X.ARJ", 3)});
    test.terminal.Line("N").Then([&] {
      // With its sign column and trailing blank, 10000 fills columns 28 to 34. The second name
      // should start in column 34, so it moves to that column of the next row.
      EXPECT_EQ(test.Text(5, 28, 34), wide.shown);
      EXPECT_EQ(test.Text(5, 35, 75), std::string(41, ' '));
      EXPECT_EQ(test.Text(6, 1, 33), std::string(33, ' '));
      EXPECT_EQ(test.Text(6, 34, 51), Padded("X.ARJ", 12) + "    3 ");
    });
    test.terminal.Type("k");
    EXPECT_EQ(test.Run(DuplicateFinder).kind, RunResult::kReturned);
  }
}

TEST(DuplicateFinder, TheNextPairIsWrittenOverThePushedRemainder) {
  TestProgram test;
  test.WriteCatalog({MakeRecord("X.ZIP", 10000), MakeRecord("X.ARJ", 3),
                     MakeRecord("Y.ZIP", 1), MakeRecord("Y.ARJ", 2)});
  test.terminal.Line("N").Then([&] {
    // The pushed rest of the first pair does not count as a row of its own, so item 2 goes to row
    // 6 and covers X.ARJ and its disk number.
    EXPECT_EQ(test.Text(6, 5, 51),
              "     2    Y.ZIP         1    Y.ARJ           2 ");
  });
  test.terminal.Type("k");
  EXPECT_EQ(test.Run(DuplicateFinder).kind, RunResult::kReturned);
}

TEST(DuplicateFinder, AnEmptyCatalogueShowsTheHeaderAndTheEndMessage) {
  TestProgram test;
  EXPECT_EQ(RunFinder(test, "Y").kind, RunResult::kReturned);
  EXPECT_EQ(test.Text(4, 5, 55), kHeader);
  EXPECT_EQ(test.Text(5, 5, 75), std::string(71, ' '));
  EXPECT_EQ(test.Text(21, 10, 32), kHitAnyKey);
  EXPECT_EQ(test.printer.bytes, "");
  // With no pair to print the printer is not even opened, although the answer was yes.
  EXPECT_EQ(test.printer.opens, 0);
}

// The finder waits for a key between pages; another program that cuts the
// catalogue short meanwhile leaves it to read zero bytes, not to fault.
TEST(DuplicateFinder, ACatalogueCutShortDuringAWaitEndsThePagesWithoutAFault) {
  TestProgram test;
  test.WriteCatalog(SameBase(400));  // 24 pages over many memory pages
  test.terminal.Line("N").Then([&] {
    // Cuts the file at the first page's wait, from outside the program's own file handling. A
    // failed ASSERT here leaves only the lambda, not the test.
    ASSERT_EQ(::truncate(test.folder.PathOf(kCatalogFile).c_str(), 0), 0);
  });
  for (int wait = 0; wait < 24; ++wait) test.terminal.Type("k");
  EXPECT_EQ(test.Run(DuplicateFinder).kind, RunResult::kReturned);
  EXPECT_EQ(test.Text(21, 10, 32), kHitAnyKey);
}

// Files of this process may grow to `bytes` only while it exists; a longer
// write fails as a full disk does.
class FileSizeLimit {
 public:
  // A write past the limit raises SIGXFSZ, whose default action ends the process; with the signal
  // ignored the write fails with an error instead. It is therefore ignored before the limit drops.
  // Only the soft limit changes, since a process without privileges could not raise a lowered hard
  // limit again.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The old limit returns before the old handler, so that no write can meet the low limit with the
  // default action in force.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = nullptr;
};

TEST(DuplicateFinder, ASortCutShortLeavesTheCatalogueAndTheFlagWhole) {
  TestProgram test;
  Records catalog;
  // 300 records of 59 bytes are 17,700 bytes, well past the limit of 4,096, so a sorted copy
  // cannot be finished.
  for (int i = 0; i < 300; ++i) {
    catalog.push_back(MakeRecord("F" + std::to_string(1000 - i) + ".ZIP", 1));
  }
  test.WriteCatalog(catalog);
  const std::string before = test.ReadFile(kCatalogFile);
  test.WriteFile(kResortFlagFile, "NEW         ");
  RunResult result;
  {
    // Covers the run alone: the catalogue is longer than the limit and has to be written first.
    FileSizeLimit limit(4096);
    // The error report waits for one key.
    result = RunFinder(test, "N");
  }
  EXPECT_EQ(result.kind, RunResult::kExited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(test.Row(1).find("There is no room remaining on the disk."), 0u);
  EXPECT_EQ(test.ReadFile(kCatalogFile), before);
  EXPECT_EQ(test.ReadFile(kResortFlagFile), "NEW         ");
}

}  // namespace
}  // namespace vorplex::testing
