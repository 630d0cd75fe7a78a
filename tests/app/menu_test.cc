/*
 * Plays the main menu from a script: a test queues typed lines, keys and checks on test.terminal,
 * then RunMenu works through them. A check given to Then runs inside RunMenu at its place in the
 * queue, so it sees the screen as the input before it left it, and what it captures must outlive
 * that call. Several scripts stop at the screen under test instead of ending the program with "6".
 * MenuFunctionFor is also tested directly, without a screen.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/main_menu.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

// The high hexadecimal digit of an attribute is the background and the low one the foreground.
constexpr uint8_t kTextColours = 0x13;    // 3 on 1
constexpr uint8_t kBorderColours = 0x1E;  // 14 on 1

// Checks how the run ends; the drawing is left to ScreenCellForCell.
TEST(MainMenu, DrawsTheMenuAndEndsOnSix) {
  TestProgram test;
  test.terminal.Line("6");
  RunResult result = test.RunMenu();
  EXPECT_EQ(result.kind, RunResult::kExited);
  EXPECT_EQ(result.status, 0);
}

TEST(MainMenu, ScreenCellForCell) {
  struct Item {
    int row;
    int column;
    std::string text;
  };
  // Rows and columns count from 1. Row 19 states just "(P)" and its blanks, up to column 41; what
  // follows from column 42 is checked apart.
  const Item items[] = {
      {2, 32, " VORPLEX V2.05"},
      {7, 25, "(1)              SEARCH FOR A FILE"},
      {8, 25, "(2)              ADD OR UPDATE FILES"},
      {9, 25, "(3)              LOOK FOR DUPLICATES"},
      {10, 25, "(4)              EDIT DESCRIPTION"},
      {11, 25, "(5)              PRINT LISTING OF FILES"},
      {12, 25, "(6)              END"},
      {15, 18, "TYPE THE FUNCTION YOU WISH TO PERFORM? "},
      {17, 25, "(I)              INFORMATION"},
      {18, 25, "(H)              HELP"},
      {19, 25, "(P)              "},
      {22, 10, kFooterLine},
  };
  TestProgram test;
  // Nothing is typed before this check, so it sees the first menu with the prompt waiting.
  test.terminal.Then([&] {
    for (const Item& item : items) {
      // Text takes its last column inclusively: the 14 characters of the title from column 32 end
      // at 45.
      const int last = item.column + static_cast<int>(item.text.size()) - 1;
      EXPECT_EQ(test.Text(item.row, item.column, last), item.text)
          << "row " << item.row;
      for (int column = item.column; column <= last; ++column) {
        EXPECT_EQ(test.At(item.row, column).attribute, kTextColours)
            << item.row << "," << column;
      }
    }
    // The manual item names the manual and ends inside the window.
    const std::string manual = test.Text(19, 42, 76);
    EXPECT_NE(manual.find("MANUAL"), std::string::npos) << manual;
    // The border still stands at column 77, so the manual's name has not run over it; columns 42
    // to 76 leave it 35 places.
    EXPECT_EQ(test.At(19, 77).character, 0xBA);
    // The footer replaces the bottom border from column 10 on.
    const int footer_end =
        9 + static_cast<int>(std::string(kFooterLine).size());
    // Starting at column 10, a footer of 30 characters ends at column 39.
    EXPECT_LE(std::string(kFooterLine).size(), 30u);
    EXPECT_EQ(test.At(22, 9).character, 0xCD);
    EXPECT_EQ(test.At(22, footer_end + 1).character, 0xCD);
    EXPECT_EQ(test.At(22, 9).attribute, kBorderColours);
    // Frame, shadow and the black outside.
    EXPECT_EQ(test.At(1, 3).character, 0xC9);
    EXPECT_EQ(test.At(1, 77).character, 0xBB);
    EXPECT_EQ(test.At(22, 3).character, 0xC8);
    EXPECT_EQ(test.At(22, 77).character, 0xBC);
    EXPECT_EQ(test.At(10, 3).attribute, kBorderColours);
    EXPECT_EQ(test.At(10, 4).attribute, kBorderColours);  // the inside
    // The shadow has attribute 0x00, right of the frame in column 78 and below it in row 23. It is
    // set off from the frame's corners: cells (23,4) and (1,78) keep the 0x07 of the outside.
    EXPECT_EQ(test.At(10, 78).attribute, 0x00);
    EXPECT_EQ(test.At(23, 5).attribute, 0x00);
    EXPECT_EQ(test.At(23, 4).attribute, 0x07);
    EXPECT_EQ(test.At(1, 78).attribute, 0x07);
    EXPECT_EQ(test.Row(24), std::string(80, ' '));
    EXPECT_EQ(test.At(24, 1).attribute, 0x07);
    // Typing starts at column 57.
    EXPECT_EQ(test.terminal.cursor().row, 15);
    // The prompt's 39 characters start at column 18, and 18 + 39 = 57.
    EXPECT_EQ(test.terminal.cursor().column, 57);
  });
  test.RunMenu();
}

// The comparison is exact apart from the case of the letters: "1 " and "ii" give kNothing. Blanks
// around a typed answer are gone before it gets here, as ChoicesReachTheirFunctions shows with "
// 1   ".
TEST(MainMenu, DispatchTestsInTheirOrder) {
  struct Case {
    const char* choice;
    MenuFunction function;
  };
  const Case cases[] = {
      {"1", MenuFunction::kSearch},      {"i", MenuFunction::kInformation},
      {"I", MenuFunction::kInformation}, {"h", MenuFunction::kHelp},
      {"H", MenuFunction::kHelp},        {"p", MenuFunction::kDocument},
      {"P", MenuFunction::kDocument},    {"2", MenuFunction::kAddOrUpdate},
      {"3", MenuFunction::kDuplicates},  {"4", MenuFunction::kEditor},
      {"5", MenuFunction::kListing},     {"6", MenuFunction::kEnd},
      {"7", MenuFunction::kNothing},     {"12", MenuFunction::kNothing},
      {"x", MenuFunction::kNothing},     {"", MenuFunction::kNothing},
      {"1 ", MenuFunction::kNothing},    {"ii", MenuFunction::kNothing},
      {"\xA1", MenuFunction::kNothing},  {"0", MenuFunction::kNothing},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MenuFunctionFor(c.choice), c.function) << '[' << c.choice << ']';
  }
}

TEST(MainMenu, UnknownChoicesRedrawTheMenu) {
  for (const char* choice : {"7", "12", "x", ""}) {
    TestProgram test;
    test.terminal.Line(choice).Then([&] {
      // The unmatched answer stays in menu_choice while the menu waits for the next one.
      EXPECT_EQ(test.program.values().menu_choice, choice);
      // A fresh pass: the typed answer is gone and the prompt waits again.
      EXPECT_EQ(
          test.Text(15, 18, 70),
          "TYPE THE FUNCTION YOU WISH TO PERFORM? " + std::string(14, ' '));
      EXPECT_EQ(test.Text(7, 25, 27), "(1)");
      EXPECT_EQ(test.terminal.cursor().row, 15);
      EXPECT_EQ(test.terminal.cursor().column, 57);
    });
    test.terminal.Line("6");
    EXPECT_EQ(test.RunMenu().kind, RunResult::kExited) << choice;
  }
}

TEST(MainMenu, SixLeavesABlackScreenWithTheCursorHome) {
  TestProgram test;
  test.terminal.Line("6");
  RunResult result = test.RunMenu();
  EXPECT_EQ(result.kind, RunResult::kExited);
  EXPECT_EQ(result.status, 0);
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(test.Row(row), std::string(80, ' ')) << row;
    // Column 40 crosses the window and its shadow, so 0x07 shows that their colours are gone too,
    // which blank text alone would not.
    EXPECT_EQ(test.At(row, 40).attribute, 0x07) << row;
  }
  EXPECT_EQ(test.terminal.cursor().row, 1);
  EXPECT_EQ(test.terminal.cursor().column, 1);
}

// The line input refuses the answer before the menu sees it, so the menu is not redrawn. The
// message and the prompt are written over the old screen from column 1, and the "6" answers that
// second prompt.
TEST(MainMenu, CommaAnswerIsRejectedByTheLineInput) {
  TestProgram test;
  test.terminal.Line("1,2").Then([&] {
    EXPECT_EQ(test.Text(16, 3, 3), "\xBA");  // row 16 skipped, unchanged
    EXPECT_EQ(test.Text(17, 1, 16), "Redo from start ");
    EXPECT_EQ(test.At(17, 1).attribute, kTextColours);
    EXPECT_EQ(test.Text(18, 1, 39), "TYPE THE FUNCTION YOU WISH TO PERFORM? ");
    EXPECT_EQ(test.At(18, 1).attribute, kTextColours);
  });
  test.terminal.Line("6");
  EXPECT_EQ(test.RunMenu().kind, RunResult::kExited);
}

// The first screen of each function, as the menu reaches it.
struct ReachCase {
  const char* typed;
  int row;
  int column;
  std::string text;
};

TEST(MainMenu, ChoicesReachTheirFunctions) {
  // Blanks around the answer and quotation marks are taken off by the line input, so all three
  // forms of 1 reach the search.
  const ReachCase cases[] = {
      {"1", 4, 5, "ENTER NAME TO SEARCH FOR? "},
      {"   1   ", 4, 5, "ENTER NAME TO SEARCH FOR? "},
      {"\"1\"", 4, 5, "ENTER NAME TO SEARCH FOR? "},
      {"i", 14, 5, "Thank You for Your Interest in VORPLEX(tm)"},
      {"h", 3, 10, "                       HELP SCREEN"},
      {"3", 3, 6, "DO WANT A HARD COPY ? "},
  };
  for (const ReachCase& c : cases) {
    TestProgram test;
    // Without this flag a script that never got as far as the check would pass unnoticed.
    bool reached = false;
    test.terminal.Line(c.typed).Then([&] {
      reached = true;
      EXPECT_EQ(test.Text(c.row, c.column,
                          c.column + static_cast<int>(c.text.size()) - 1),
                c.text)
          << c.typed;
    });
    test.RunMenu();
    EXPECT_TRUE(reached) << c.typed;
  }
}

TEST(MainMenu, PrintsTheManualForLowerCaseP) {
  TestProgram test;
  test.terminal.Line("p");
  test.RunMenu();
  // One heading found in the printed bytes stands for the manual; its layout is not compared here.
  EXPECT_NE(test.printer.bytes.find("INSTALLATION AND REQUIREMENTS:"),
            std::string::npos);
}

TEST(MainMenu, TwoRunsBothStepsWithoutTheMenuBetween) {
  TestProgram test;
  test.WriteCatalog({MakeRecord("OLD.TXT", 1)});
  test.drives.listings['A'] = {"NEW.COM"};
  // "5" answers the question for the disk number and "A" the one for the drive. Had the menu come
  // back after "2", "5" would have chosen the listing, and neither the drive asked nor the disk
  // number below would fit.
  test.terminal.Line("2").Line("5").Line("A");
  test.RunMenu();
  EXPECT_EQ(test.drives.asked, std::vector<char>{'A'});
  EXPECT_EQ(test.program.values().current_disk_number, 5);
}

// One key does two things: "3" leaves the help screen and becomes the first character of the
// answer at column 57. Enter alone then completes the choice, and the screen for duplicates
// appears.
TEST(MainMenu, KeyThatLeavesTheHelpScreenIsTypedAtThePrompt) {
  TestProgram test;
  test.terminal.Line("h").Type("3").Then(
      [&] { EXPECT_EQ(test.Text(15, 57, 58), "3 "); });
  test.terminal.Press(keys::kEnter).Then([&] {
    EXPECT_EQ(test.Text(3, 6, 27), "DO WANT A HARD COPY ? ");
  });
  test.RunMenu();
}

}  // namespace
}  // namespace vorplex::testing
