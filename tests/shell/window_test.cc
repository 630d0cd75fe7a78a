/*
 * Checks the cells that framed windows draw and how ChooseKey picks a key from an allowed set. The
 * fixture fills rows 1 to 24 with dots before each window test, so both drawn and untouched cells
 * show. FramedWindow takes left, top, right, bottom, foreground and background; right and bottom
 * lie one past the frame, where the shadow begins. StandardScreen clears before it draws the
 * titled main frame, and StandardWindow draws over what is there. The ChooseKey tests queue keys
 * and count those left unread.
 */
#include "shell/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_program.h"

namespace vorplex::testing {
namespace {

// An attribute holds the background in its high four bits and the foreground in the low four, so
// 0x00 is black on black.
constexpr uint8_t kShadow = 0x00;

class WindowTest : public ::testing::Test {
 protected:
  WindowTest() {
    // Errors are collected here for the tests to inspect, so a drawing call that fails does not
    // end the test.
    test_.program.traps().ArmFatal([this](int number) {
      errors_.push_back(number);
      return TrapAnswer::kSkip;
    });
    // A screen full of dots in 7 on 0, to see what a window leaves alone.
    for (int row = 1; row <= 24; ++row) {
      console().PrintAt(row, 1, std::string(80, '.'), false);
    }
  }
  Console& console() { return test_.program.console(); }
  const Cell& At(int row, int column) {
    return console().screen().at(row, column);
  }
  std::string Text(int row, int first, int last) {
    return console().screen().Text(row, first, last);
  }

  TestProgram test_;
  std::vector<int> errors_;
};

TEST_F(WindowTest, DrawsBorderInsideAndShadow) {
  FramedWindow(console(), 10, 5, 20, 9, 14, 1);
  // The frame covers columns 10 to 19 and rows 5 to 8. The bytes are the double-line box
  // characters of the PC character set.
  EXPECT_EQ(Text(5, 10, 19), "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
  for (int row = 6; row <= 7; ++row) {
    EXPECT_EQ(Text(row, 10, 19), "\xBA        \xBA") << row;
  }
  EXPECT_EQ(Text(8, 10, 19), "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC");
  for (int row = 5; row <= 8; ++row) {
    // 14 on 1 gives 0x1E, for the blank inside as well as the border.
    for (int column = 10; column <= 19; ++column) {
      EXPECT_EQ(At(row, column).attribute, 0x1E) << row << "," << column;
    }
  }
  // Shadow beside rows 6 to 8 and below from column 12 to 21.
  EXPECT_EQ(Text(5, 20, 21), "..");
  for (int row = 6; row <= 8; ++row) {
    EXPECT_EQ(Text(row, 20, 21), "  ") << row;
    EXPECT_EQ(At(row, 20).attribute, kShadow);
    EXPECT_EQ(At(row, 21).attribute, kShadow);
  }
  EXPECT_EQ(Text(9, 10, 22), "..          .");
  EXPECT_EQ(At(9, 12).attribute, kShadow);
  EXPECT_EQ(At(9, 21).attribute, kShadow);
  EXPECT_EQ(At(9, 11).attribute, 0x07);
  // Cursor and colours left behind.
  EXPECT_EQ(console().row(), 10);
  EXPECT_EQ(console().column(), 1);
  EXPECT_EQ(console().attribute(), 0x00);
}

TEST_F(WindowTest, RejectedPositionsDrawNothing) {
  struct Box {
    int left, top, right, bottom;
  };
  // The first two boxes leave too little room at the right or below, the next two start at 0, and
  // the last four have right or bottom less than two past left or top, too small for two border
  // lines.
  const Box boxes[] = {
      {3, 1, 79, 23}, {3, 1, 78, 24}, {0, 1, 10, 5}, {1, 0, 10, 5},
      {5, 5, 6, 10},  {5, 5, 10, 6},  {5, 5, 4, 10}, {5, 5, 10, 4},
  };
  for (const Box& b : boxes) {
    // A drawn window would leave attribute 0x00, so 0x13 still being set shows that the call
    // returned early.
    console().SetColor(3, 1);
    FramedWindow(console(), b.left, b.top, b.right, b.bottom, 14, 1);
    EXPECT_EQ(console().attribute(), 0x13) << b.left << " " << b.right;
    for (int row = 1; row <= 24; ++row) {
      EXPECT_EQ(console().screen().RowText(row), std::string(80, '.'))
          << b.left << "," << b.top << "," << b.right << "," << b.bottom;
    }
  }
  // A bad position is ignored quietly; a bad colour raises an error.
  EXPECT_TRUE(errors_.empty());
}

TEST_F(WindowTest, TwoRowsHighHasNoMiddleRow) {
  // The frame has only rows 5 and 6. Its shadow is beside row 6 and on row 7 from column 12 to 16.
  FramedWindow(console(), 10, 5, 15, 7, 14, 1);
  EXPECT_EQ(Text(5, 10, 16), "\xC9\xCD\xCD\xCD\xBB..");
  EXPECT_EQ(Text(6, 10, 16), "\xC8\xCD\xCD\xCD\xBC  ");
  EXPECT_EQ(Text(7, 10, 17), "..     .");
  EXPECT_EQ(Text(8, 10, 16), ".......");
}

TEST_F(WindowTest, TwoColumnsWideIsCornersAndBars) {
  FramedWindow(console(), 10, 5, 12, 9, 14, 1);
  EXPECT_EQ(Text(5, 10, 11), "\xC9\xBB");
  EXPECT_EQ(Text(6, 10, 11), "\xBA\xBA");
  EXPECT_EQ(Text(7, 10, 11), "\xBA\xBA");
  EXPECT_EQ(Text(8, 10, 11), "\xC8\xBC");
  EXPECT_EQ(Text(9, 12, 13), "  ");
}

TEST_F(WindowTest, BadColourRaisesError5BeforeDrawing) {
  FramedWindow(console(), 10, 5, 20, 9, 32, 1);
  ASSERT_FALSE(errors_.empty());
  EXPECT_EQ(errors_.front(), 5);
}

// Callers must set a colour after drawing a window, or their text cannot be seen.
TEST_F(WindowTest, AfterTheWindowTextIsBlackOnBlack) {
  FramedWindow(console(), 10, 5, 20, 9, 14, 1);
  console().PrintAt(6, 11, "hidden", false);
  EXPECT_EQ(At(6, 11).attribute, 0x00);
}

TEST_F(WindowTest, StandardScreen) {
  // Written before the call to show that the clearing stops at row 24.
  console().PrintAt(25, 1, "ROW25", false);
  StandardScreen(console());
  // Columns 3 to 77 make 75 cells: two corners and 73 bars.
  EXPECT_EQ(Text(1, 3, 77), "\xC9" + std::string(73, '\xCD') + "\xBB");
  EXPECT_EQ(Text(2, 32, 45), " VORPLEX V2.05");
  EXPECT_EQ(At(2, 32).attribute, 0x13);
  EXPECT_EQ(At(2, 3).character, 0xBA);
  EXPECT_EQ(At(2, 3).attribute, 0x1E);
  EXPECT_EQ(At(2, 4).attribute, 0x1E);
  EXPECT_EQ(Text(22, 3, 77), "\xC8" + std::string(73, '\xCD') + "\xBC");
  // Shadow on columns 78 and 79 of rows 2 to 22 and on row 23 from column 5.
  EXPECT_EQ(At(1, 78).attribute, 0x07);
  EXPECT_EQ(At(2, 78).attribute, kShadow);
  EXPECT_EQ(At(22, 79).attribute, kShadow);
  EXPECT_EQ(At(2, 80).attribute, 0x07);
  EXPECT_EQ(At(23, 4).attribute, 0x07);
  EXPECT_EQ(At(23, 5).attribute, kShadow);
  EXPECT_EQ(At(23, 79).attribute, kShadow);
  EXPECT_EQ(At(23, 80).attribute, 0x07);
  // Cleared black outside, row 25 untouched.
  EXPECT_EQ(At(10, 1).character, ' ');
  EXPECT_EQ(At(24, 1).character, ' ');
  EXPECT_EQ(Text(25, 1, 5), "ROW25");
  EXPECT_EQ(console().row(), 3);
  EXPECT_EQ(console().column(), 1);
  // A print with no SetColor comes out cyan on blue.
  console().PrintAt(5, 10, "x", false);
  EXPECT_EQ(At(5, 10).attribute, 0x13);
}

TEST_F(WindowTest, EditorTitle) {
  StandardScreen(console(), kEditorTitle);
  EXPECT_EQ(Text(2, 32, 47), " VORPLEX v.205-E");
}

TEST_F(WindowTest, StandardWindowDoesNotClear) {
  StandardWindow(console());
  // Row 24 lies outside the frame and its shadow, so its dots survive.
  EXPECT_EQ(At(24, 1).character, '.');
  EXPECT_EQ(At(3, 10).character, ' ');
  EXPECT_EQ(Text(2, 32, 45), " VORPLEX V2.05");
}

// The callers' allowed sets.
const std::string kEditorKeys = "VvDdPpSsNn\x1b";
// The length 4 is needed because the set holds a zero byte, where a plain C string would end. That
// zero is what lets extended keys such as arrows through.
const std::string kRetryKeys = std::string("Rr\0\x1b", 4);

struct ChooseCase {
  const char* name;
  std::string allowed;
  std::vector<PcKey> keys;
  // For an extended key this is zero and the code is in extended, such as 72 for the up arrow; for
  // a plain key extended is 0.
  char key;
  char extended;
  size_t keys_left;
};

TEST(ChooseKey, AnswersFromTheAllowedSet) {
  using namespace keys;
  // Keys outside the set are read and dropped until one matches, and later keys stay queued: the
  // editor set skips two arrows and x, takes V and leaves d. An empty set accepts the first key of
  // either kind.
  const ChooseCase cases[] = {
      {"retry set takes an arrow", kRetryKeys, {kUp, Char('r')}, '\0', 72, 1},
      {"retry set takes r", kRetryKeys, {Char('x'), Char('r')}, 'r', 0, 0},
      {"retry set takes Esc", kRetryKeys, {kEsc}, 27, 0, 0},
      {"editor set ignores arrows and others",
       kEditorKeys,
       {kUp, kLeft, Char('x'), Char('V'), Char('d')},
       'V',
       0,
       1},
      {"editor set is case-exact",
       kEditorKeys,
       {Char('q'), Char('s')},
       's',
       0,
       0},
      {"editor set takes Esc", kEditorKeys, {F(1), kEsc}, 27, 0, 0},
      {"empty set takes an extended key", "", {kDown, Char('a')}, '\0', 80, 1},
      {"empty set takes any key", "", {Char('z')}, 'z', 0, 0},
  };
  for (const ChooseCase& c : cases) {
    TestProgram test;
    for (PcKey key : c.keys) test.terminal.Press(key);
    ChosenKey chosen = ChooseKey(test.program.keyboard(), c.allowed);
    EXPECT_EQ(chosen.key, c.key) << c.name;
    EXPECT_EQ(chosen.extended, c.extended) << c.name;
    EXPECT_EQ(test.terminal.keys_left(), c.keys_left) << c.name;
  }
}

TEST(ChooseKey, SeesTheKeyLeftByWaitForKeyFirst) {
  TestProgram test;
  test.terminal.Type("n");
  // The wait ends on n but does not use it up, so ChooseKey gets it without another key press.
  test.program.keyboard().WaitForKey();
  ChosenKey chosen = ChooseKey(test.program.keyboard(), kEditorKeys);
  EXPECT_EQ(chosen.key, 'n');
  EXPECT_TRUE(test.terminal.exhausted());
}

}  // namespace
}  // namespace vorplex::testing
