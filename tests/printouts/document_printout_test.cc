/*
 * Runs the manual through a recording printer and checks what was sent. PrintManual hands the
 * recorded bytes to Pages, which has PrintedLines cut them at the line ends and then groups the
 * lines at the page ends. The layout tests read that nested list, and those that index into it
 * first assert that there are three pages. The remaining tests keep a TestProgram of their own,
 * because they look at the console, the printer's open count or the way the run ended.
 */
#include "printouts/document_printout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_program.h"

namespace vorplex::testing {
namespace {

// The printed lines, split at each CR LF; a page end is the line "\f".
std::vector<std::string> PrintedLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  // After the last match start lies just past the final CR LF, so it equals the size only if the
  // output ends with a line end. A trailing fragment is reported here and left out of the result.
  EXPECT_EQ(start, bytes.size()) << "bytes after the last line end";
  return lines;
}

// Starts with one open page, and each form feed line closes it and opens the next. The manual ends
// with a page end, so the last page opened must be empty and is dropped: "a", "\f", "b", "\f"
// gives the two pages {a} and {b}.
std::vector<std::vector<std::string>> Pages(const std::string& bytes) {
  std::vector<std::vector<std::string>> pages(1);
  for (const std::string& line : PrintedLines(bytes)) {
    if (line == "\f") {
      pages.emplace_back();
    } else {
      pages.back().push_back(line);
    }
  }
  EXPECT_TRUE(pages.back().empty()) << "lines after the last page end";
  pages.pop_back();
  return pages;
}

// A failed expectation here does not stop the caller, since the ASSERT macros need a void
// function. Callers therefore check the page count themselves before they index.
std::vector<std::vector<std::string>> PrintManual() {
  TestProgram test;
  EXPECT_EQ(test.Run(DocumentPrintout).kind, RunResult::kReturned);
  return Pages(test.printer.bytes);
}

// A run of lines of a page: empty lines, one fixed text, or prose.
struct Block {
  int lines;
  enum Kind { kEmpty, kFixed, kProse } kind;
  // Compared for kFixed blocks; the other two kinds leave it empty.
  std::string text;
};
Block Empty(int lines) { return {lines, Block::kEmpty, ""}; }
Block Fixed(std::string text) { return {1, Block::kFixed, std::move(text)}; }
Block Tildes(int count) { return Fixed(std::string(count, '~')); }
Block Prose(int lines) { return {lines, Block::kProse, ""}; }

// The shape adds up to 37 lines. The tilde count is written out and not taken from the heading:
// here 29 tildes stop short of the colon of a 30-character heading, while the 17 under the next
// one include it.
const std::vector<Block> kPageOne = {
    Empty(7),   Fixed("INSTALLATION AND REQUIREMENTS:"),
    Tildes(29), Prose(14),
    Empty(1),   Prose(3),
    Empty(1),   Fixed("PROGRAM FEATURES:"),
    Tildes(17), Prose(3),
    Empty(4)};
const std::vector<Block> kPageTwo = {Empty(6),   Fixed("Shareware INFO:"),
                                     Tildes(15), Empty(1),
                                     Prose(7),   Empty(1),
                                     Prose(10),  Empty(1),
                                     Prose(3),   Empty(1),
                                     Prose(7),   Empty(1),
                                     Prose(1),   Empty(3)};
// 20 lines. The prose blocks are the history entries that HistoryEntriesAreLaidOut examines; the
// last two follow each other without an empty line.
const std::vector<Block> kPageThree = {
    Fixed("PROGRAM HISTORY: (What's new in 2.04)"),
    Tildes(16),
    Empty(1),
    Prose(2),
    Empty(1),
    Prose(2),
    Empty(1),
    Prose(2),
    Empty(1),
    Prose(2),
    Prose(3),
    Empty(3)};

TEST(DocumentPrintout, ThreePagesOfOneHundredAndOneLines) {
  auto pages = PrintManual();
  ASSERT_EQ(pages.size(), 3u);
  const std::vector<Block>* shapes[] = {&kPageOne, &kPageTwo, &kPageThree};
  size_t total = 0;
  for (size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const auto& page = pages[p];
    // Runs on through the blocks of a page without a reset, so one line too many or too few shifts
    // every later comparison.
    size_t at = 0;
    for (const Block& block : *shapes[p]) {
      for (int i = 0; i < block.lines; ++i, ++at) {
        // Ends the test on a page shorter than its shape, before the index leaves the page.
        ASSERT_LT(at, page.size());
        const std::string& line = page[at];
        switch (block.kind) {
          case Block::kEmpty:
            EXPECT_EQ(line, "") << "line " << at + 1;
            break;
          case Block::kFixed:
            EXPECT_EQ(line, block.text) << "line " << at + 1;
            break;
          case Block::kProse:
            EXPECT_FALSE(line.empty()) << "line " << at + 1;
            EXPECT_NE(line.back(), ' ') << "line " << at + 1;
            break;
        }
      }
    }
    // Catches a page that goes on after its shape is used up.
    EXPECT_EQ(at, page.size());
    total += page.size();
  }
  // 37 + 44 + 20 lines; the page ends are not counted.
  EXPECT_EQ(total, 101u);
}

TEST(DocumentPrintout, NoLineReachesColumnSeventySix) {
  for (const auto& page : PrintManual()) {
    for (const std::string& line : page) {
      EXPECT_LE(line.size(), 75u) << line;
      for (char c : line) {
        // Pages has already removed the form feeds, so a control character found here lies inside
        // a line. The cast keeps characters above 127 from counting as negative where char is
        // signed.
        EXPECT_GE(static_cast<unsigned char>(c), 32) << line;
      }
    }
  }
}

TEST(DocumentPrintout, ShareWareTextStartsIndentedByFiveBlanks) {
  const auto pages = PrintManual();
  ASSERT_EQ(pages.size(), 3u);
  const std::string& first = pages[1][9];
  EXPECT_EQ(first.substr(0, 5), "     ");
  EXPECT_NE(first[5], ' ');
}

TEST(DocumentPrintout, BatchFileHasFourExplainedCommandLines) {
  const auto pages = PrintManual();
  ASSERT_EQ(pages.size(), 3u);
  const auto& page = pages[0];
  // Installation prose is lines 10 to 23 of the first page.
  int copy = -1;
  for (int i = 9; i < 23; ++i) {
    if (page[i].find("COPY CON ") != std::string::npos) copy = i;
  }
  ASSERT_GE(copy, 0);
  ASSERT_LE(copy + 4, 22);
  for (int i = copy + 1; i <= copy + 4; ++i) {
    EXPECT_NE(page[i].find(" ("), std::string::npos) << page[i];
    EXPECT_EQ(page[i].back(), ')') << page[i];
  }
  // In DOS, F6 ends the text typed into COPY CON, so this line has to follow the last command
  // directly.
  EXPECT_NE(page[copy + 5].find("F6"), std::string::npos);
}

TEST(DocumentPrintout, HistoryEntriesAreLaidOut) {
  struct Entry {
    int line;  // first line on page 3, from 1
    const char* label;
    // Width of the underlined part, which leaves out the blank and hyphen: "Version 1.0" has 11
    // characters, "Version 2.04" has 12.
    int tildes;
    int lines;
  };
  const Entry entries[] = {{4, "Version 1.0 -", 11, 2},
                           {7, "Version 1.4 -", 11, 2},
                           {10, "Version 2.0 -", 11, 2},
                           {13, "Version 2.04 -", 12, 2},
                           {15, nullptr, 12, 3}};
  const auto pages = PrintManual();
  ASSERT_EQ(pages.size(), 3u);
  const auto& page = pages[2];
  for (const Entry& entry : entries) {
    const std::string& first = page[entry.line - 1];
    const std::string& second = page[entry.line];
    SCOPED_TRACE(first);
    ASSERT_GT(first.size(), 24u);
    EXPECT_EQ(first.substr(0, 4), "    ");
    // The last entry has no label text to compare, but its columns are still checked.
    if (entry.label != nullptr) {
      EXPECT_EQ(first.substr(4, std::string(entry.label).size()), entry.label);
    }
    // The label ends in a blank and a hyphen; the note starts in column 25.
    EXPECT_EQ(first.substr(4 + entry.tildes, 2), " -");
    // Fills up to index 24: with 11 tildes the hyphen is at index 16 and 7 blanks follow, with 12
    // it is at 17 and 6 follow.
    EXPECT_EQ(first.substr(6 + entry.tildes, 18 - entry.tildes),
              std::string(18 - entry.tildes, ' '));
    EXPECT_NE(first[24], ' ');
    const std::string underline = "    " + std::string(entry.tildes, '~');
    if (entry.tildes == 12 && entry.lines == 2) {
      EXPECT_EQ(second, underline);
    } else {
      ASSERT_GT(second.size(), 24u);
      EXPECT_EQ(second.substr(0, 24),
                underline + std::string(20 - entry.tildes, ' '));
      EXPECT_NE(second[24], ' ');
    }
    if (entry.lines == 3) {
      const std::string& third = page[entry.line + 1];
      ASSERT_GT(third.size(), 24u);
      EXPECT_EQ(third.substr(0, 24), std::string(24, ' '));
      EXPECT_NE(third[24], ' ');
    }
  }
}

TEST(DocumentPrintout, LeavesTheScreenAndKeyboardAlone) {
  TestProgram test;
  test.program.console().SetColor(14, 1);
  test.program.console().PrintAt(15, 18, "TYPE THE FUNCTION? ", false);
  test.program.console().Refresh(true);
  const CellGrid before = test.terminal.cells();
  const int row = test.program.console().row();
  const int column = test.program.console().column();
  EXPECT_EQ(test.Run(DocumentPrintout).kind, RunResult::kReturned);
  // The same Refresh comes before both looks at the terminal, so the two grids are taken under
  // equal conditions.
  test.program.console().Refresh(true);
  EXPECT_EQ(test.terminal.cells(), before);
  EXPECT_EQ(test.program.console().row(), row);
  EXPECT_EQ(test.program.console().column(), column);
  EXPECT_EQ(test.program.console().foreground(), 14);
}

TEST(DocumentPrintout, ManualIsOneJob) {
  TestProgram test;
  test.Run(DocumentPrintout);
  EXPECT_EQ(test.printer.opens, 1);
  EXPECT_FALSE(test.printer.is_open);
  const std::string& bytes = test.printer.bytes;
  // Keeps the subtraction below from wrapping around on short output.
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_EQ(bytes.substr(bytes.size() - 3), "\f\r\n");
}

TEST(DocumentPrintout, NoPrinterSendsNothing) {
  TestProgram test;
  test.printer.open_error = 68;
  // The key that answers the error report.
  test.terminal.Type(" ");
  RunResult result = test.Run(DocumentPrintout);
  EXPECT_EQ(result.kind, RunResult::kExited);
  EXPECT_EQ(test.printer.bytes, "");
  EXPECT_EQ(test.Text(1, 1, 35), "The drive you named is unavailable.");
}

}  // namespace
}  // namespace vorplex::testing
