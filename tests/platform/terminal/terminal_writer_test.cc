/*
 * Checks the code page 437 glyph table, the colour sequences and the writer that turns screen
 * frames into terminal bytes. The frame tests pass a grid of cells to Update, feed the returned
 * bytes to a model terminal and compare its cells and cursor with the grid. A ScreenWriter
 * remembers the last frame, so what it sends depends on earlier calls. A model terminal therefore
 * has to be fed from a full frame on, with no update left out.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "platform/terminal/cp437_glyphs.h"
#include "platform/terminal/screen_writer.h"
#include "platform/terminal/terminal_test_screen.h"

namespace vorplex::testing {
namespace {

CellGrid BlankGrid(uint8_t attribute = 0x07) {
  CellGrid grid;
  grid.fill(Cell{' ', attribute});
  return grid;
}

// Rows and columns count from 1 and the grid is stored row by row, so with 80 columns row 2,
// column 1 is index 80. The index is not checked: both numbers must lie on the screen.
Cell& CellAt(CellGrid& grid, int row, int column) {
  return grid[(row - 1) * kScreenColumns + column - 1];
}

// Checks that the model terminal shows `grid` and the cursor exactly.
void ExpectShows(const AnsiScreen& screen, const CellGrid& grid,
                 const CursorView& cursor) {
  // gtest builds the message after << only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(screen.problems().empty())
      << "first problem: " << screen.problems().front();
  int wrong = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = grid[(row - 1) * kScreenColumns + column - 1];
      ShownCell expected = ExpectedColours(cell.attribute);
      const ShownCell& shown = screen.At(row, column);
      bool same = shown.glyph == kCp437Glyphs[cell.character] &&
                  shown.foreground == expected.foreground &&
                  shown.background == expected.background &&
                  shown.blink == expected.blink;
      // The short circuit counts mismatches alone. The first five are described and the rest go
      // into the total checked below, so a badly wrong frame does not flood the log.
      if (!same && ++wrong <= 5) {
        ADD_FAILURE() << "cell " << row << "," << column << " code "
                      << int{cell.character} << " attribute "
                      << int{cell.attribute};
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(screen.row(), cursor.row);
  EXPECT_EQ(screen.column(), cursor.column);
  EXPECT_TRUE(screen.cursor_visible());
}

TEST(Cp437Glyphs, EveryCodeHasItsOwnPrintableGlyph) {
  std::set<char32_t> seen;
  // Starts at 1 because code 0 shares the blank with code 32 and would count as a repeat. Code 255
  // passes as U+00A0, the first value past the excluded range 0x80 to 0x9F.
  for (int code = 1; code < 256; ++code) {
    char32_t glyph = kCp437Glyphs[code];
    EXPECT_TRUE(glyph >= 0x20 && glyph != 0x7F &&
                !(glyph >= 0x80 && glyph < 0xA0))
        << "code " << code;
    EXPECT_TRUE(seen.insert(glyph).second) << "code " << code << " repeats";
  }
  EXPECT_EQ(kCp437Glyphs[0], U' ');
}

TEST(Cp437Glyphs, KnownGlyphsInUtf8) {
  struct Case {
    uint8_t code;
    std::string_view utf8;
  } cases[] = {
      {0, " "},   {1, "☺"},   {3, "♥"},   {7, "•"},   {10, "◙"},
      {13, "♪"},  {27, "←"},  {65, "A"},  {127, "⌂"}, {130, "é"},
      {186, "║"}, {187, "╗"}, {188, "╝"}, {200, "╚"}, {201, "╔"},
      {205, "═"}, {219, "█"}, {225, "ß"}, {254, "■"}, {255, "\u00A0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437Utf8(c.code), c.utf8) << "code " << int{c.code};
  }
}

TEST(Cp437Glyphs, TypedGlyphsFindTheirCodesAbove127Only) {
  for (int code = 128; code < 256; ++code) {
    EXPECT_EQ(Cp437FromGlyph(kCp437Glyphs[code]), code);
  }
  EXPECT_EQ(Cp437FromGlyph(U'♥'), std::nullopt);  // 3 is Ctrl+C as a key
  EXPECT_EQ(Cp437FromGlyph(U'€'), std::nullopt);
  EXPECT_EQ(Cp437FromGlyph(U'A'), std::nullopt);
}

// An attribute holds the foreground in bits 0 to 2, brightness in bit 3, the background in bits 4
// to 6 and blink in bit 7. PC colours have blue in bit 0 and red in bit 2, ANSI the reverse: 0x1E
// is bright 6 on 1, which becomes 93 on 44. The leading 0 resets, so blink from an earlier cell
// does not carry over.
TEST(AttributeSgr, PcColoursBecomeAnsiColours) {
  struct Case {
    uint8_t attribute;
    const char* sgr;
  } cases[] = {
      {0x07, "\x1b[0;37;40m"},    // light grey on black
      {0x00, "\x1b[0;30;40m"},    // black on black (shadow)
      {0x1E, "\x1b[0;93;44m"},    // yellow on blue (window border)
      {0x13, "\x1b[0;36;44m"},    // cyan on blue (menu text)
      {0x14, "\x1b[0;31;44m"},    // red: bits 0 and 2 swapped
      {0x16, "\x1b[0;33;44m"},    // brown
      {0x15, "\x1b[0;35;44m"},    // magenta
      {0x12, "\x1b[0;32;44m"},    // green
      {0x94, "\x1b[0;31;44;5m"},  // blinking red on blue
      {0x08, "\x1b[0;90;40m"},    // dark grey
      {0x09, "\x1b[0;94;40m"},    // light blue
      {0x0C, "\x1b[0;91;40m"},    // light red
      {0x0F, "\x1b[0;97;40m"},    // bright white
      {0x4F, "\x1b[0;97;41m"},    // on red
      {0x60, "\x1b[0;30;43m"},    // on brown
      {0x70, "\x1b[0;30;47m"},    // on light grey
      {0xFF, "\x1b[0;97;47;5m"},  // everything set
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AttributeSgr(c.attribute), c.sgr) << int{c.attribute};
  }
}

TEST(ScreenWriter, FirstFrameClearsAndShowsEveryCell) {
  CellGrid grid = BlankGrid();
  for (int code = 0; code < 256; ++code) {
    // Steps of 7 spread the codes over the screen, the last at index 255 * 7 = 1785, in row 23 of
    // 80 columns. Pairing each code with 255 minus itself also uses all 256 attributes once.
    Cell& cell = grid[static_cast<size_t>(code * 7)];
    cell.character = static_cast<uint8_t>(code);
    cell.attribute = static_cast<uint8_t>(255 - code);
  }
  ScreenWriter writer;
  CursorView cursor{15, 57, false};
  std::string bytes = writer.Update(grid, cursor);
  ASSERT_TRUE(bytes.starts_with("\x1b[?25l"));
  EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos);
  // Codes such as 7, 10 and 13 are in the grid and have to leave as glyphs; sent raw they would
  // ring the bell or move the cursor. Escape is the one control byte allowed.
  for (char c : bytes) {
    auto byte = static_cast<uint8_t>(c);
    EXPECT_FALSE((byte < 0x20 && byte != 0x1B) || byte == 0x7F)
        << "control byte " << int{byte};
  }
  AnsiScreen screen;
  screen.Feed(bytes);
  ExpectShows(screen, grid, cursor);
}

TEST(ScreenWriter, SendsNothingWhenNothingChanged) {
  CellGrid grid = BlankGrid(0x1E);
  ScreenWriter writer;
  writer.Update(grid, CursorView{3, 1, false});
  EXPECT_EQ(writer.Update(grid, CursorView{3, 1, false}), "");
}

TEST(ScreenWriter, OneTypedCharacterCostsAFewDozenBytes) {
  CellGrid grid = BlankGrid(0x1E);
  ScreenWriter writer;
  AnsiScreen screen;
  screen.Feed(writer.Update(grid, CursorView{15, 57, false}));
  CellAt(grid, 15, 57) = Cell{'7', 0x13};
  std::string bytes = writer.Update(grid, CursorView{15, 58, false});
  EXPECT_LT(bytes.size(), 48u) << bytes;
  EXPECT_NE(bytes.find('7'), std::string::npos);
  screen.Feed(bytes);
  ExpectShows(screen, grid, CursorView{15, 58, false});
}

TEST(ScreenWriter, CursorMoveAloneIsOnePositioning) {
  CellGrid grid = BlankGrid();
  ScreenWriter writer;
  writer.Update(grid, CursorView{1, 1, false});
  EXPECT_EQ(writer.Update(grid, CursorView{24, 80, false}), "\x1b[24;80H");
  EXPECT_EQ(writer.Update(grid, CursorView{24, 80, false}), "");
}

TEST(ScreenWriter, CursorShapeFollowsInsertMode) {
  CellGrid grid = BlankGrid();
  // Readable markers replace real escape sequences, so the output shows when a shape is sent: with
  // the first frame, then when the last CursorView value changes.
  ScreenWriter writer(CursorShapes{"<over>", "<insert>", "<reset>"});
  EXPECT_NE(writer.Update(grid, CursorView{1, 1, false}).find("<over>"),
            std::string::npos);
  EXPECT_EQ(writer.Update(grid, CursorView{1, 1, true}), "<insert>");
  EXPECT_EQ(writer.Update(grid, CursorView{1, 1, true}), "");
  EXPECT_EQ(writer.Update(grid, CursorView{1, 1, false}), "<over>");
}

TEST(ScreenWriter, InvalidateRepaintsEverything) {
  CellGrid grid = BlankGrid(0x13);
  ScreenWriter writer;
  writer.Update(grid, CursorView{1, 1, false});
  writer.Invalidate();
  std::string bytes = writer.Update(grid, CursorView{1, 1, false});
  EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos);
  AnsiScreen screen;
  screen.Feed(bytes);
  ExpectShows(screen, grid, CursorView{1, 1, false});
}

// One cell changed in its character alone, its colour alone or its blink
// bit alone, at each place in a group of four cells and in the last column,
// in a row where nothing else changed.
TEST(ScreenWriter, ASingleCellChangeIsShownWhereverItLies) {
  struct Change {
    int column;
    Cell cell;
  };
  // Against the blank 0x1E cell, 0x1F changes the foreground alone and 0x9E the blink bit alone. A
  // blank hardly shows either, but the model compares them, so the writer has to send them.
  const Change changes[] = {
      {1, Cell{'A', 0x1E}},  {2, Cell{' ', 0x1F}},  {3, Cell{' ', 0x9E}},
      {4, Cell{'B', 0x1E}},  {5, Cell{' ', 0x2E}},  {40, Cell{'C', 0x1E}},
      {79, Cell{' ', 0x1A}}, {80, Cell{' ', 0x4E}}, {80, Cell{'D', 0x4E}},
  };
  for (const Change& change : changes) {
    CellGrid grid = BlankGrid(0x1E);
    ScreenWriter writer;
    AnsiScreen screen;
    screen.Feed(writer.Update(grid, CursorView{1, 1, false}));
    CellAt(grid, 12, change.column) = change.cell;
    const std::string bytes = writer.Update(grid, CursorView{1, 1, false});
    EXPECT_FALSE(bytes.empty()) << "column " << change.column;
    screen.Feed(bytes);
    ExpectShows(screen, grid, CursorView{1, 1, false});
  }
}

// Frames that change in runs, in single cells, in the last column and all
// over: the terminal must end up showing each frame exactly.
TEST(ScreenWriter, TerminalShowsEveryFrameOfARandomSequence) {
  std::mt19937 random(20240501);
  auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  CellGrid grid = BlankGrid();
  ScreenWriter writer;
  AnsiScreen screen;
  for (int frame = 0; frame < 200; ++frame) {
    int changes = frame % 10 == 0 ? 2000 : pick(0, 40);
    for (int i = 0; i < changes; ++i) {
      int row = pick(1, kScreenRows);
      int column = frame % 3 == 0 ? kScreenColumns : pick(1, kScreenColumns);
      int run = pick(1, 6);
      // Writes run + 1 cells, 2 to 7, but stops at the row end so that a run does not spill into
      // the next row. Every third frame starts at the last column, where a run is a single cell.
      for (int c = column; c <= std::min(column + run, kScreenColumns); ++c) {
        CellAt(grid, row, c) = Cell{static_cast<uint8_t>(pick(0, 255)),
                                    static_cast<uint8_t>(pick(0, 255))};
      }
    }
    CursorView cursor{pick(1, kScreenRows), pick(1, kScreenColumns),
                      pick(0, 1) == 1};
    screen.Feed(writer.Update(grid, cursor));
    ExpectShows(screen, grid, cursor);
    // Stops at the first bad frame, since later frames build on the same writer and terminal and
    // could repeat its errors.
    if (::testing::Test::HasFailure()) {
      FAIL() << "after frame " << frame;
    }
  }
}

}  // namespace
}  // namespace vorplex::testing
