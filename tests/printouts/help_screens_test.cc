/*
 * Runs the help and information screens on a test terminal and compares the cells they leave, both
 * characters and colours. What the two screens share, the bottom border and the handling of the
 * key that ends them, is tested by looping over kScreens, and the text of each has its own test. A
 * key must be typed before a screen runs, because both wait for one. They leave that key in the
 * keyboard, which is why the menu test can use it as the next choice.
 */
#include "printouts/help_screens.h"

#include <gtest/gtest.h>

#include <string>

#include "app/main_menu.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

// In a text attribute the high digit is the background and the low digit the foreground, so 0x1E
// is colour 14 on colour 1.
constexpr uint8_t kCyanOnBlue = 0x13;
constexpr uint8_t kYellowOnBlue = 0x1E;
// The top bit means blinking: 0x80 + 0x10 + 0x04.
constexpr uint8_t kBlinkingRedOnBlue = 0x94;

using Screen = void (*)(Session&);

struct ScreenCase {
  const char* name;
  Screen screen;
};

const ScreenCase kScreens[] = {{"help", HelpScreen},
                               {"information", InformationScreen}};

// Row 22 of both screens: the border, broken by the footer and the
// signature, with the blinking heart in column 44.
TEST(HelpAndInformation, BottomBorderCarriesFooterAndSignature) {
  const std::string footer = kFooterLine;
  const std::string signature = kSignatureText;
  // The signature starts in column 40, so its character 4 falls on column 44, where the loop below
  // expects the other colour.
  ASSERT_EQ(signature[4], '\x03');
  // The signature has to end before the corner in column 77.
  ASSERT_LE(40 + signature.size() - 1, 76u);
  for (const ScreenCase& s : kScreens) {
    SCOPED_TRACE(s.name);
    TestProgram test;
    test.terminal.Type("x");
    ASSERT_EQ(test.Run(s.screen).kind, RunResult::kReturned);
    EXPECT_EQ(test.Text(22, 10, 10 + static_cast<int>(footer.size()) - 1),
              footer);
    EXPECT_EQ(test.Text(22, 40, 40 + static_cast<int>(signature.size()) - 1),
              signature);
    for (int column = 10; column < 10 + static_cast<int>(footer.size());
         ++column) {
      EXPECT_EQ(test.At(22, column).attribute, kCyanOnBlue) << column;
    }
    for (int column = 40; column < 40 + static_cast<int>(signature.size());
         ++column) {
      EXPECT_EQ(test.At(22, column).attribute,
                column == 44 ? kBlinkingRedOnBlue : kCyanOnBlue)
          << column;
    }
    EXPECT_EQ(test.At(22, 44).character, 3);
    // The border elsewhere on the row.
    for (int column : {3, 5, 9, 60, 76}) {
      EXPECT_EQ(test.At(22, column).attribute, kYellowOnBlue) << column;
    }
    // The double-line box characters of code page 437: lower left corner, horizontal line and
    // lower right corner.
    EXPECT_EQ(test.At(22, 3).character, 0xC8);
    EXPECT_EQ(test.At(22, 9).character, 0xCD);
    EXPECT_EQ(test.At(22, 77).character, 0xBC);
    EXPECT_EQ(test.Text(2, 32, 45), " VORPLEX V2.05");
    // The blinking colours stay in force until the menu sets its own.
    EXPECT_EQ(test.program.console().foreground(), 20);
    EXPECT_EQ(test.program.console().background(), 1);
  }
}

// Had a screen consumed the key that ended its wait, the first poll would give "b". The empty
// string at the end shows that no further key was queued.
TEST(HelpAndInformation, KeyThatEndsTheWaitStaysForTheMenu) {
  for (const ScreenCase& s : kScreens) {
    SCOPED_TRACE(s.name);
    TestProgram test;
    test.terminal.TypeAhead("a").Type("b");
    ASSERT_EQ(test.Run(s.screen).kind, RunResult::kReturned);
    EXPECT_EQ(test.program.keyboard().PollKey(), "a");
    EXPECT_EQ(test.program.keyboard().PollKey(), "b");
    EXPECT_EQ(test.program.keyboard().PollKey(), "");
  }
}

// One choice is upper case and one lower case. If the screen swallowed the 6, the menu would get
// just the Enter and the program would not end by way of function six.
TEST(HelpAndInformation, MenuPromptReceivesTheKeyThatLeftTheScreen) {
  for (const char* choice : {"H", "i"}) {
    SCOPED_TRACE(choice);
    TestProgram test;
    // The 6 that leaves the screen is the menu's next choice.
    test.terminal.Line(choice).Type("6").Press(keys::kEnter);
    RunResult result = test.RunMenu();
    EXPECT_EQ(result.kind, RunResult::kExited);
    EXPECT_TRUE(test.terminal.exhausted());
  }
}

TEST(HelpScreen, ShowsTheHelpLines) {
  struct Line {
    int row;
    const char* text;
  };
  const Line lines[] = {
      {3, "                       HELP SCREEN"},
      {6, "    (1) USE FUNCTION ONE TO SEARCH FOR FILENAMES OR DESCRIPTIONS."},
      {7, "        ALL FILES WHICH CONTAIN THAT STRING WILL BE DISPLAYED."},
      {8, "    (2) USE FUNCTION TWO TO ADD OR UPDATE YOUR DISKS.  NOTE THE "},
      {9, "        NUMBER OF THE DISK AND ENTER THE INFORMATION AS NEEDED."},
      {10, "    (3) FUNCTION THREE WILL SORT YOUR  VORPLEX AND SHOW ALL "},
      {11, "        DUPLICATE FILENAMES.  EXTENSIONS ARE IGNORED."},
      {12,
       "    (4) FUNCTION FOUR ALLOWS THE USER TO ADD A DESCRIPTION TO ANY "},
      {13, "        FILE INCLUDING VERSION NUMBERS."},
      {14, "    (5) FUNCTION FIVE ALLOWS THE USER TO PRINT A COMPLETE LIST OF"},
      {15,
       "        FILES. IT IS BEST TO LOOK FOR DUPLICATES BEFORE DOING THIS."},
      {16, "    (6) THIS FUNCTION WILL END THE PROGRAM!"},
  };
  TestProgram test;
  test.terminal.Type("x");
  test.Run(HelpScreen);
  // Columns 4 to 76, the width between the side borders.
  const std::string interior(73, ' ');
  for (const Line& line : lines) {
    // The title is placed further right than the numbered lines; the leading blanks in the table
    // are part of the compared text.
    const int column = line.row == 3 ? 10 : 5;
    const std::string text = line.text;
    const int last = column + static_cast<int>(text.size()) - 1;
    EXPECT_EQ(test.Text(line.row, column, last), text) << line.row;
    // The rest of the row must be blank up to the border. Row 16 has 43 characters from column 5,
    // so it ends in column 47 and 29 blanks follow.
    EXPECT_EQ(test.Text(line.row, last + 1, 76), interior.substr(0, 76 - last))
        << line.row;
    EXPECT_EQ(test.At(line.row, column).attribute, kCyanOnBlue);
  }
  // The rows inside the window that carry no text.
  for (int row : {4, 5, 17, 18, 19, 20, 21}) {
    EXPECT_EQ(test.Text(row, 4, 76), interior) << row;
  }
}

TEST(InformationScreen, ShowsElevenLinesInsideTheWindow) {
  TestProgram test;
  test.terminal.Type("x");
  test.Run(InformationScreen);
  for (int row = 3; row <= 13; ++row) {
    EXPECT_EQ(test.At(row, 4).character, ' ') << row;
    EXPECT_NE(test.At(row, 5).character, ' ') << row;
    EXPECT_EQ(test.At(row, 5).attribute, kCyanOnBlue) << row;
    // The right border is still there, so no line ran over it.
    EXPECT_EQ(test.At(row, 77).character, 0xBA) << row;
  }
  EXPECT_EQ(test.Text(14, 5, 46), "Thank You for Your Interest in VORPLEX(tm)");
  EXPECT_EQ(test.Text(21, 5, 19), "  (HIT ANY KEY)");
  // The text begins with two blanks of its own, which puts the bracket in column 7.
  EXPECT_EQ(test.Text(21, 4, 6), "   ");
  for (int row = 15; row <= 20; ++row) {
    EXPECT_EQ(test.Text(row, 4, 76), std::string(73, ' ')) << row;
  }
}

}  // namespace
}  // namespace vorplex::testing
