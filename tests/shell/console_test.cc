/*
 * Drives a console through its public calls and compares screen cells, cursor and printer bytes
 * with exact expected values. Each test starts with a new program from the fixture, whose
 * program-wide trap notes an error's number and lets the failing call return. Cursor, colours and
 * a pending line end carry over from one call to the next, so cases that share a console first
 * place the cursor or clear the screen. Rows and columns count from 1, and the column ranges
 * passed to Text include both ends.
 */
#include "shell/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_program.h"

namespace vorplex::testing {
namespace {

// A console whose errors are recorded and skipped.
class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() {
    // The skip answer lets a refused call come back to the test, which can then check that nothing
    // has changed. The lambda writes to the errors_ of the test that is running.
    test_.program.traps().ArmFatal([this](int number) {
      errors_.push_back(number);
      return TrapAnswer::kSkip;
    });
  }
  Console& console() { return test_.program.console(); }
  const ScreenBuffer& screen() { return console().screen(); }
  void ExpectCursor(int row, int column) {
    EXPECT_EQ(console().row(), row);
    EXPECT_EQ(console().column(), column);
  }

  TestProgram test_;
  std::vector<int> errors_;
};

TEST_F(ConsoleTest, FitRuleMovesATextThatDoesNotFit) {
  const std::string twenty(20, 't');
  // Columns 70 to 80 have room for 11 characters, so all 20 go to row 6 and none is split off.
  // They fill columns 1 to 20 and leave the cursor at 21.
  console().PrintAt(5, 70, twenty, false);
  EXPECT_EQ(screen().Text(5, 70, 80), std::string(11, ' '));
  EXPECT_EQ(screen().Text(6, 1, 20), twenty);
  ExpectCursor(6, 21);

  // Exactly the room left: no move, and the line end goes down one row.
  console().PrintAt(8, 61, twenty, true);
  EXPECT_EQ(screen().Text(8, 61, 80), twenty);
  // The text ends in column 80, yet the requested line end moves down one row and not two. An
  // extra line end for the full row would leave the cursor on row 10.
  EXPECT_EQ(screen().RowText(9), std::string(80, ' '));
  ExpectCursor(9, 1);
}

TEST_F(ConsoleTest, FitRuleExceptionsEmptyTextAndColumn1) {
  // An empty text needs no room, so it leaves the cursor alone even in the last column.
  console().PrintAt(5, 80, "", false);
  ExpectCursor(5, 80);
  // Longer than a row from column 1: runs on over the next rows.
  const std::string long_text = std::string(80, 'a') + "bc";
  // Of the 82 characters, 80 fill row 7 and the last two take columns 1 and 2 of row 8.
  console().PrintAt(7, 1, long_text, false);
  EXPECT_EQ(screen().RowText(7), std::string(80, 'a'));
  EXPECT_EQ(screen().Text(8, 1, 2), "bc");
  ExpectCursor(8, 3);
  // From another column it starts on the next row.
  console().PrintAt(10, 5, long_text, false);
  EXPECT_EQ(screen().Text(10, 5, 6), "  ");
  EXPECT_EQ(screen().RowText(11), std::string(80, 'a'));
}

TEST_F(ConsoleTest, PendingLineEndAfterColumn80) {
  // After a character in column 80 the cursor stays there and the move to the next row is held
  // back. The next character carries it out first, so "z" lands in column 1 of row 4.
  console().PrintAt(3, 79, "xy", false);
  ExpectCursor(3, 80);
  EXPECT_TRUE(console().line_end_pending());
  console().PrintText(Target::kScreen, "z", false);
  EXPECT_EQ(screen().at(4, 1).character, 'z');
  ExpectCursor(4, 2);

  // An explicit line end uses up the pending one: the cursor goes from row 6 to row 7, not to row
  // 8.
  console().PrintAt(6, 79, "xy", false);
  console().LineEnd(Target::kScreen);
  ExpectCursor(7, 1);

  // Placing the cursor drops the pending line end; otherwise the next text would jump to another
  // row.
  console().PrintAt(9, 79, "xy", false);
  console().MoveCursor(9, 5);
  EXPECT_FALSE(console().line_end_pending());
}

struct NumberCase {
  Number number;
  int column;
  std::string cells;  // from `column` on
  // Equals column plus the length of cells, since the trailing blank moves the cursor too: 10 + 7
  // = 17 for " 1E+07 ".
  int end_column;
};

TEST_F(ConsoleTest, PrintNumberAddsOneBlankUnderTheFitRule) {
  // A number that is not negative has a blank where the minus sign would stand. That blank and the
  // one after the number count towards the width, and a fraction has no zero before its point.
  const NumberCase cases[] = {
      {Number(5), 10, " 5 ", 13},     {Number(0), 10, " 0 ", 13},
      {Number(-12), 10, "-12 ", 14},  {Number(10000000.0f), 10, " 1E+07 ", 17},
      {Number(0.25f), 1, " .25 ", 6},
  };
  for (const NumberCase& c : cases) {
    console().MoveCursor(4, c.column);
    console().PrintNumber(Target::kScreen, c.number, false);
    EXPECT_EQ(screen().Text(4, c.column,
                            c.column + static_cast<int>(c.cells.size()) - 1),
              c.cells);
    ExpectCursor(4, c.end_column);
  }
  // Three characters with two columns left: the next row.
  console().MoveCursor(12, 79);
  console().PrintNumber(Target::kScreen, Number(5), false);
  EXPECT_EQ(screen().Text(13, 1, 3), " 5 ");
}

TEST_F(ConsoleTest, PrintStatementRunsItemsOnOneLine) {
  // The 12 and 5 characters fill columns 30 to 46, and End supplies the line end that puts the
  // cursor on row 7.
  PrintStatement(console()).At(6, 30).Text("ADDING FILE ").Text("A.TXT").End();
  EXPECT_EQ(screen().Text(6, 30, 46), "ADDING FILE A.TXT");
  ExpectCursor(7, 1);
  // Without End the cursor stays on the row. "N" and " 3 " take columns 1 to 4, the tab blanks 5
  // to 9, and "x" goes to column 10.
  PrintStatement(console()).At(8, 1).Text("N").Num(Number(3)).Tab(10).Text("x");
  EXPECT_EQ(screen().Text(8, 1, 10), "N 3      x");
  ExpectCursor(8, 11);
}

struct ControlCase {
  const char* name;
  std::string text;  // printed at row 5, column 5
  int row;
  int column;
  std::string row5;  // columns 1 to 12 of row 5 afterwards
};

TEST_F(ConsoleTest, ControlCharacters) {
  // Tab stops lie at columns 9 and 17: from column 6 the tab leads to 9, but from 9 itself it
  // leads to 17. The literals are split after a hex escape because a following "b" would be read
  // as another hex digit.
  const ControlCase cases[] = {
      {"tab", "a\tb", 5, 10, "    a   b   "},
      {"tab at column 9", "abcd\tz", 5, 18, "    abcd    "},
      {"line feed", "a\nb", 6, 2, "    a       "},
      {"carriage return", "a\rb", 6, 2, "    a       "},
      {"home",
       "a\x0b"
       "b",
       1, 2, "    a       "},
      {"right",
       "a\x1c"
       "b",
       5, 8, "    a b     "},
      {"left",
       "ab\x1d"
       "c",
       5, 7, "    ac      "},
      {"up",
       "a\x1e"
       "b",
       4, 7, "    a       "},
      {"down",
       "a\x1f"
       "b",
       6, 7, "    a       "},
      {"glyphs", std::string("\x01\x06\x08\x0e\x1b", 5), 5, 10,
       "    \x01\x06\x08\x0e\x1b   "},
  };
  for (const ControlCase& c : cases) {
    // The expected rows contain blanks, so leftovers of the previous case would make this one
    // fail.
    console().ClearScreen();
    console().PrintAt(5, 5, c.text, false);
    EXPECT_EQ(screen().Text(5, 1, 12), c.row5) << c.name;
    EXPECT_EQ(console().row(), c.row) << c.name;
    EXPECT_EQ(console().column(), c.column) << c.name;
  }
}

// Controls within a text of eight glyphs or more, among glyphs above 127
// and after a glyph below 32, act as in a short text.
TEST_F(ConsoleTest, ControlsInLongTexts) {
  // Here row5 covers columns 1 to 20. In the first case the cursor steps back from column 8 to 7,
  // so "D" replaces "C" and the seven letters end in column 13.
  const ControlCase cases[] = {
      {"left among the first eight",
       "ABC\x1d"
       "DEFGHIJ",
       5, 14, "    ABDEFGHIJ       "},
      {"right among the second eight",
       "ABCDEFGHI\x1c"
       "KLMNOPQR",
       5, 23, "    ABCDEFGHI KLMNOP"},
      {"tab after box lines", "\xCD\xCD\xCD\txxxxxxxx", 5, 17,
       "    \xCD\xCD\xCD xxxxxxxx    "},
      {"line feed after a low glyph",
       "\x01"
       "BC\nDEFGHIJ",
       6, 8,
       "    \x01"
       "BC             "},
  };
  for (const ControlCase& c : cases) {
    console().ClearScreen();
    console().PrintAt(5, 5, c.text, false);
    EXPECT_EQ(screen().Text(5, 1, 20), c.row5) << c.name;
    EXPECT_EQ(console().row(), c.row) << c.name;
    EXPECT_EQ(console().column(), c.column) << c.name;
  }
}

TEST_F(ConsoleTest, BeepAndFormFeedControls) {
  // The bell character sounds but takes no cell, so "b" directly follows "a".
  console().PrintAt(5, 5, "a\ab", false);
  EXPECT_EQ(test_.terminal.beeps(), 1);
  EXPECT_EQ(screen().Text(5, 5, 6), "ab");
  // The form feed clears with the colours in force, which is why the far corner of row 24 must
  // show 0x17. It also homes the cursor, so "c" appears at row 1, column 1.
  console().SetColor(7, 1);
  console().PrintAt(25, 1, "BOTTOM", false);
  console().PrintAt(5, 5,
                    "\x0c"
                    "c",
                    false);
  EXPECT_EQ(screen().Text(5, 5, 6), "  ");
  EXPECT_EQ(screen().at(1, 1).character, 'c');
  EXPECT_EQ(screen().at(24, 80).attribute, 0x17);
  EXPECT_EQ(screen().Text(25, 1, 6), "BOTTOM");
}

struct TabCase {
  int from;
  int column;
  int row;  // the row the blanks end on (from row 5)
  int end_column;
};

TEST_F(ConsoleTest, TabTo) {
  // A target left of the cursor is reached on the next row. Targets below 1 act as column 1. Those
  // above 80 lose whole rows of 80: 95 becomes 15, while 160 leaves 0 and acts as column 1; 80
  // itself stays 80.
  const TabCase cases[] = {
      {20, 15, 6, 15}, {15, 15, 5, 15}, {1, 40, 5, 40}, {10, 0, 6, 1},
      {10, -3, 6, 1},  {5, 95, 5, 15},  {5, 160, 6, 1}, {5, 80, 5, 80},
  };
  for (const TabCase& c : cases) {
    console().ClearScreen();
    console().MoveCursor(5, c.from);
    console().TabTo(Target::kScreen, c.column);
    EXPECT_EQ(console().row(), c.row) << c.from << " to " << c.column;
    EXPECT_EQ(console().column(), c.end_column) << c.from << " to " << c.column;
  }
  // Already at the column: nothing written.
  console().PrintAt(7, 1, "abcdefghijklmn", false);
  console().MoveCursor(7, 5);
  console().TabTo(Target::kScreen, 5);
  EXPECT_EQ(screen().Text(7, 1, 14), "abcdefghijklmn");
}

TEST_F(ConsoleTest, LineEndScrollsRows1To24AndKeepsRow25) {
  console().PrintAt(1, 1, "FIRST");
  console().PrintAt(2, 1, "SECOND");
  console().PrintAt(25, 1, "ROW25", false);
  // The row that scrolls in takes the current colours: 14 on 1 gives 0x1E.
  console().SetColor(14, 1);
  console().MoveCursor(24, 3);
  console().LineEnd(Target::kScreen);
  EXPECT_EQ(screen().Text(1, 1, 6), "SECOND");
  EXPECT_EQ(screen().RowText(24), std::string(80, ' '));
  EXPECT_EQ(screen().at(24, 1).attribute, 0x1E);
  EXPECT_EQ(screen().Text(25, 1, 5), "ROW25");
  ExpectCursor(24, 1);
  // From row 25 the same scroll, and the cursor goes to row 24.
  console().MoveCursor(25, 10);
  console().LineEnd(Target::kScreen);
  EXPECT_EQ(screen().Text(25, 1, 5), "ROW25");
  ExpectCursor(24, 1);
  // Rows 1 to 23 never scroll.
  console().PrintAt(23, 1, "x");
  EXPECT_EQ(screen().at(1, 1).character, ' ');
  ExpectCursor(24, 1);
}

TEST_F(ConsoleTest, ClearScreenKeepsRow25) {
  console().PrintAt(25, 1, "ROW25", false);
  console().PrintAt(3, 3, "text", false);
  // Foreground 20 is colour 4 plus 16 for blinking, and background 9 is cut to 1, which gives 0x80
  // + 0x10 + 4 = 0x94. Row 25 keeps its old 0x07.
  console().SetColor(20, 9);
  console().ClearScreen();
  EXPECT_EQ(screen().RowText(3), std::string(80, ' '));
  EXPECT_EQ(screen().at(24, 80).attribute, 0x94);
  EXPECT_EQ(screen().Text(25, 1, 5), "ROW25");
  EXPECT_EQ(screen().at(25, 1).attribute, 0x07);
  ExpectCursor(1, 1);
}

struct ColorCase {
  int foreground;
  int background;
  uint8_t attribute;
};

TEST_F(ConsoleTest, ColoursGiveThePcAttribute) {
  // The attribute is the low four bits of the foreground, the low three bits of the background
  // times 16, and 0x80 when the foreground is 16 or more. So 7 on 9 gives 0x17.
  const ColorCase cases[] = {
      {7, 0, 0x07},  {3, 1, 0x13}, {14, 1, 0x1E}, {20, 0, 0x84},
      {31, 7, 0xFF}, {0, 0, 0x00}, {7, 9, 0x17},  {15, 15, 0x7F},
  };
  for (const ColorCase& c : cases) {
    console().SetColor(c.foreground, c.background);
    console().PrintAt(1, 1, "x", false);
    EXPECT_EQ(screen().at(1, 1).attribute, c.attribute)
        << c.foreground << " on " << c.background;
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ConsoleTest, OutOfRangePositionsAndColoursRaiseError5) {
  struct Bad {
    int a;
    int b;
  };
  const Bad positions[] = {{0, 1}, {26, 1}, {1, 0}, {1, 81}, {-1, -1}};
  for (const Bad& p : positions) {
    // A known valid position before each bad one shows that the refused call leaves the cursor
    // where it was.
    console().MoveCursor(3, 4);
    errors_.clear();
    console().MoveCursor(p.a, p.b);
    EXPECT_EQ(errors_, std::vector<int>{5}) << p.a << "," << p.b;
    ExpectCursor(3, 4);
  }
  // Valid foregrounds are 0 to 31 and backgrounds 0 to 15; each pair breaks one limit. A refused
  // pair leaves both colours in force.
  const Bad colours[] = {{32, 0}, {-1, 0}, {7, 16}, {7, -1}};
  for (const Bad& c : colours) {
    console().SetColor(3, 1);
    errors_.clear();
    console().SetColor(c.a, c.b);
    EXPECT_EQ(errors_, std::vector<int>{5}) << c.a << " on " << c.b;
    EXPECT_EQ(console().attribute(), 0x13);
  }
}

TEST_F(ConsoleTest, PrinterTargetKeepsTheFitRuleAndTabs) {
  // The printer line has its own column: "AB" ends in 2, so the tab writes three blanks to reach
  // 6.
  PrintStatement(console(), Target::kPrinter).Text("AB").Tab(6).Num(Number(-3));
  console().LineEnd(Target::kPrinter);
  // With 78 columns used, two are left. "abc" therefore goes to a new line, and CR LF comes before
  // it.
  console().PrintText(Target::kPrinter, std::string(78, 'x'), false);
  console().PrintText(Target::kPrinter, "abc", true);
  EXPECT_EQ(test_.printer.bytes,
            "AB   -3 \r\n" + std::string(78, 'x') + "\r\nabc\r\n");
  // The screen is untouched.
  EXPECT_EQ(screen().RowText(1), std::string(80, ' '));
}

}  // namespace
}  // namespace vorplex::testing
