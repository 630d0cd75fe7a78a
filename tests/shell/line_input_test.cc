/*
 * Feeds scripted keys to the line editor and checks the value it returns, the screen, the cursor
 * and the beeps. A test queues its keys on a simulated terminal first and then calls Run, whose
 * function reads the line. A callback added with Then runs in the middle of the reading, once the
 * keys before it have been handled, and so sees states that Enter would change. Enter itself has
 * to be queued, either by Press or as part of Line. Fresh programs are built where cases must not
 * inherit text, insert mode or beeps.
 */
#include "shell/line_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/records.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

using keys::Char;

// Runs ReadLine at row 5, column 1 with the prompt "P" and returns its value.
class LineInputTest : public ::testing::Test {
 protected:
  std::string ReadAt(int row, int column, const std::string& prompt = "P") {
    // Survives if the run ends before ReadLine returns, which keeps that apart from an empty line.
    std::string value = "<not returned>";
    result_ = test_.Run([&](Session& program) {
      program.console().MoveCursor(row, column);
      value = ReadLine(program, prompt);
    });
    return value;
  }
  std::string Read() { return ReadAt(5, 1); }

  TestProgram test_;
  RunResult result_{RunResult::kReturned, 0};
};

struct EditCase {
  const char* name;
  std::vector<PcKey> keys;  // Enter follows
  std::string value;
};

std::vector<PcKey> Typed(const std::string& text) {
  std::vector<PcKey> typed;
  for (char c : text) typed.push_back(Char(c));
  return typed;
}

std::vector<PcKey> operator+(std::vector<PcKey> a,
                             const std::vector<PcKey>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A final X in many cases makes the cursor and the mode visible in the value: it replaces the
// character under the cursor or, in insert mode, pushes it to the right.
TEST(LineEditing, EditingKeys) {
  using namespace keys;
  // Two traces. Right after an insertion: abc becomes Xabc with the cursor on a, Right moves it to
  // b and ends insert mode, so Y replaces b and gives XaYc. Tab at position 1 of abcdefghij: seven
  // blanks up to position 8 cover b to h and leave i and j; in insert mode the same seven blanks
  // push the rest along.
  const std::vector<EditCase> cases = {
      {"overwrite replaces", Typed("abc") + std::vector{kHome} + Typed("X"),
       "Xbc"},
      {"insert inserts",
       Typed("abc") + std::vector{kHome, kInsert} + Typed("XY"), "XYabc"},
      {"Ins twice is overwrite",
       Typed("abc") + std::vector{kHome, kInsert, kInsert} + Typed("X"), "Xbc"},
      {"Right switches insert off",
       Typed("abc") + std::vector{kHome, kInsert} + Typed("X") +
           std::vector{kRight} + Typed("Y"),
       "XaYc"},
      {"Backspace deletes left", Typed("abc") + std::vector{kLeft, kBackspace},
       "ac"},
      {"Backspace at the start does nothing",
       Typed("abc") + std::vector{kHome, kBackspace}, "abc"},
      {"Backspace keeps insert mode",
       Typed("abcd") + std::vector{kLeft, kInsert, kBackspace} + Typed("X"),
       "abXd"},
      {"Del deletes at the cursor", Typed("abc") + std::vector{kHome, kDelete},
       "bc"},
      {"Del at the end does nothing", Typed("abc") + std::vector{kDelete},
       "abc"},
      {"Del keeps insert mode",
       Typed("abcd") + std::vector{kHome, kInsert, kDelete} + Typed("X"),
       "Xbcd"},
      {"Left stops at the start",
       Typed("ab") + std::vector{kLeft, kLeft, kLeft} + Typed("X"), "Xb"},
      {"Right stops at the end",
       Typed("ab") + std::vector{kHome, kRight, kRight, kRight} + Typed("X"),
       "abX"},
      {"End", Typed("abc") + std::vector{kHome, kEnd} + Typed("X"), "abcX"},
      {"Ctrl+Left to the previous word",
       Typed("one two  three") + std::vector{kCtrlLeft, kCtrlLeft} + Typed("X"),
       "one Xwo  three"},
      {"Ctrl+Left stops at the start",
       Typed("  one") + std::vector{kCtrlLeft, kCtrlLeft} + Typed("X"),
       "X one"},
      {"Ctrl+Right to the next word",
       Typed("ab-cd ef") + std::vector{kHome, kCtrlRight} + Typed("X"),
       "ab-Xd ef"},
      {"Ctrl+Right without a next word goes to the end",
       Typed("ab  ") + std::vector{kHome, kCtrlRight} + Typed("X"), "ab  X"},
      {"Ctrl+End erases to the end",
       Typed("abcdef") + std::vector{kHome, kRight, kRight, kCtrlEnd}, "ab"},
      {"Esc erases everything", Typed("abc") + std::vector{kEsc} + Typed("x"),
       "x"},
      {"Tab to the next multiple of 8",
       Typed("ab") + std::vector{kTab} + Typed("c"), "ab      c"},
      {"Tab at a multiple of 8 writes 8 blanks",
       Typed("12345678") + std::vector{kTab} + Typed("c"), "12345678        c"},
      {"Tab overwrites like typed blanks",
       Typed("abcdefghij") + std::vector{kHome, kRight, kTab}, "a       ij"},
      {"Tab inserts in insert mode",
       Typed("ab") + std::vector{kHome, kRight, kInsert, kTab}, "a       b"},
      {"Up, Down, Ctrl+Home, PgUp change nothing",
       Typed("ab") + std::vector{kLeft, kUp, kDown, kCtrlHome, kPageUp} +
           Typed("X"),
       "aX"},
      {"F1 to F12 change nothing",
       Typed("ab") + std::vector{F(1), F(5), F(10), F(11), F(12)}, "ab"},
  };
  for (const EditCase& c : cases) {
    TestProgram test;
    for (PcKey key : c.keys) test.terminal.Press(key);
    test.terminal.Press(kEnter);
    std::string value;
    test.Run([&](Session& program) { value = ReadLine(program, ""); });
    EXPECT_EQ(value, c.value) << c.name;
  }
}

struct AliasCase {
  PcKey alias;
  PcKey key;
  std::string value;  // after "one two three", five Left, the key and X
};

// Five Left from the end of the 13 characters put the cursor at position 8, the t of three,
// already a word start. Ctrl+Left must therefore go on to two, and Ctrl+Right, with no word left,
// to the end.
TEST(LineEditing, CtrlLetterAliases) {
  using namespace keys;
  const AliasCase cases[] = {
      {Char('\x02'), kCtrlLeft, "one Xwo three"},
      {Char('\x06'), kCtrlRight, "one two threeX"},
      {Char('\x05'), kCtrlEnd, "one two X"},
      {Char('\x0b'), kHome, "Xne two three"},
      {Char('\x0e'), kEnd, "one two threeX"},
      {Char('\x12'), kInsert, "one two Xthree"},
      {Char('\x15'), kEsc, "X"},
      {Char('\x1d'), kLeft, "one twoXthree"},
      {Char('\x1c'), kRight, "one two tXree"},
  };
  for (const AliasCase& c : cases) {
    // The letter and the key it stands for run the same script against the same value, so neither
    // can drift from the other.
    for (PcKey key : {c.alias, c.key}) {
      TestProgram test;
      test.terminal.Type("one two three");
      for (int i = 0; i < 5; ++i) test.terminal.Press(kLeft);
      test.terminal.Press(key).Type("X").Press(kEnter);
      std::string value;
      test.Run([&](Session& program) { value = ReadLine(program, ""); });
      EXPECT_EQ(value, c.value) << int{key.code} << '/' << int{key.scan};
    }
  }
}

TEST(LineEditing, InsertModeAndWhatSwitchesItOff) {
  using namespace keys;
  // Backspace and Del are absent because they leave insert mode on. The last entry is the Ctrl
  // letter for Home, showing that an alias has the same side effect as its key.
  const PcKey switch_off[] = {kLeft,    kRight,    kHome,
                              kEnd,     kCtrlLeft, kCtrlRight,
                              kCtrlEnd, kEsc,      Char('\x0b')};
  for (PcKey key : switch_off) {
    TestProgram test;
    // Both flags start at the value the test rejects, so a callback that never runs makes it fail.
    bool insert_shown = false;
    bool insert_after = true;
    test.terminal.Type("abc").Press(kHome).Press(kInsert).Then(
        [&] { insert_shown = test.terminal.cursor().insert_mode; });
    test.terminal.Press(key).Then(
        [&] { insert_after = test.terminal.cursor().insert_mode; });
    test.terminal.Press(kEnter);
    test.Run([](Session& program) { ReadLine(program, ""); });
    EXPECT_TRUE(insert_shown);
    EXPECT_FALSE(insert_after) << int{key.code} << '/' << int{key.scan};
    EXPECT_FALSE(test.terminal.cursor().insert_mode);
  }
}

TEST(LineEditing, BeepsForUpDownCtrlHomeAndOtherExtendedKeysOnly) {
  using namespace keys;
  struct BeepCase {
    PcKey key;
    int beeps;
  };
  // Doing nothing has two forms: plain F1 is ignored in silence, Up is ignored with a beep.
  // Shift+F1 arrives with its own scan number, 84, and so beeps where plain F1 does not.
  const BeepCase cases[] = {
      {kUp, 1},
      {kDown, 1},
      {kCtrlHome, 1},
      {kPageDown, 1},
      {PcKey{0, 200}, 1},
      {F(1), 0},
      {F(12), 0},
      {kLeft, 0},
      {Char('a'), 0},
      // With Shift, Ctrl or Alt: F1, F10, F11, F12, Up, Del, A, 1.
      {PcKey{0, 84}, 1},
      {PcKey{0, 103}, 1},
      {PcKey{0, 139}, 1},
      {PcKey{0, 136}, 1},
      {PcKey{0, 152}, 1},
      {PcKey{0, 147}, 1},
      {PcKey{0, 30}, 1},
      {PcKey{0, 120}, 1},
  };
  for (const BeepCase& c : cases) {
    TestProgram test;
    test.terminal.Press(c.key).Press(kEnter);
    test.Run([](Session& program) { ReadLine(program, ""); });
    EXPECT_EQ(test.terminal.beeps(), c.beeps)
        << int{c.key.code} << '/' << int{c.key.scan};
  }
}

TEST_F(LineInputTest, LineHoldsAtMost255Characters) {
  test_.terminal.Type(std::string(260, 'a'));
  // Overwriting inside a full line is allowed; inserting is not.
  test_.terminal.Press(keys::kHome).Type("b").Press(keys::kInsert).Type("c");
  test_.terminal.Press(keys::kEnter);
  const std::string value = ReadAt(1, 1, "");
  EXPECT_EQ(value, "b" + std::string(254, 'a'));
  // Five beeps for the characters 256 to 260 and one for the insertion refused in the full line;
  // the overwriting b is silent.
  EXPECT_EQ(test_.terminal.beeps(), 6);
}

TEST_F(LineInputTest, EveryOrdinaryByteIsKeptAndShownAsItsGlyph) {
  // Codes that act as commands and so never reach the text, such as 8 for Backspace, 9 for Tab and
  // 13 for Enter.
  const std::string editing_codes = {2,  3,  5,  6,  8,  9,  11,
                                     13, 14, 18, 21, 27, 28, 29};
  std::string typed = "A";
  // Starts at 1 because code 0 marks a key that is known by its scan number. The comma is left out
  // since it would bring the redo message.
  for (int code = 1; code < 256; ++code) {
    const char c = static_cast<char>(code);
    if (editing_codes.find(c) == std::string::npos && c != ',') {
      typed.push_back(c);
    }
  }
  test_.terminal.Line(typed);
  EXPECT_EQ(ReadAt(1, 1, ""), typed);
  // From column 3 on, after "? ", over as many rows as it needs.
  for (size_t i = 0; i < typed.size(); ++i) {
    // Cells count from 0 and the prompt takes two: character 0 lands in cell 2, row 1 column 3,
    // and character 78 in cell 80, row 2 column 1.
    const int cell = static_cast<int>(i) + 2;
    EXPECT_EQ(test_.At(1 + cell / 80, 1 + cell % 80).character,
              static_cast<uint8_t>(typed[i]))
        << i;
  }
  EXPECT_EQ(test_.terminal.beeps(), 0);
}

TEST_F(LineInputTest, PromptIsFollowedByQuestionMarkAndBlank) {
  test_.terminal.Type("x").Then([&] {
    EXPECT_EQ(test_.Text(5, 1, 5), "AB? x");
    EXPECT_EQ(test_.terminal.cursor().row, 5);
    EXPECT_EQ(test_.terminal.cursor().column, 6);
  });
  test_.terminal.Press(keys::kEnter);
  EXPECT_EQ(ReadAt(5, 1, "AB"), "x");
  // The line end after Enter.
  EXPECT_EQ(test_.program.console().row(), 6);
  EXPECT_EQ(test_.program.console().column(), 1);

  TestProgram empty_prompt;
  empty_prompt.terminal.Line("y");
  empty_prompt.Run([](Session& program) {
    program.console().MoveCursor(3, 10);
    ReadLine(program, "");
  });
  EXPECT_EQ(empty_prompt.Text(3, 10, 12), "? y");
}

TEST_F(LineInputTest, EchoRunsOnToTheNextRowAtColumn80) {
  test_.terminal.Line("0123456789");
  EXPECT_EQ(ReadAt(5, 70, "AB"), "0123456789");
  // The prompt takes columns 70 to 73, so seven digits fit in 74 to 80 and three go to row 6.
  EXPECT_EQ(test_.Text(5, 70, 80), "AB? 0123456");
  EXPECT_EQ(test_.Text(6, 1, 4), "789 ");
  EXPECT_EQ(test_.program.console().row(), 7);
}

TEST_F(LineInputTest, TextEndingInColumn80EndsOnTheRowBelow) {
  // "? " and 78 characters fill row 10; Enter moves down one row only.
  test_.terminal.Type(std::string(78, 'z')).Then([&] {
    // The cursor waits on the last column until another character needs the next row. Had it
    // wrapped at once, Enter would end on row 12.
    EXPECT_EQ(test_.terminal.cursor().row, 10);
    EXPECT_EQ(test_.terminal.cursor().column, 80);
  });
  test_.terminal.Press(keys::kEnter);
  ReadAt(10, 1, "");
  EXPECT_EQ(test_.program.console().row(), 11);
  EXPECT_EQ(test_.program.console().column(), 1);

  // A prompt that itself ends in column 80: typing starts on the next row.
  TestProgram full_prompt;
  full_prompt.terminal.Line("ab");
  full_prompt.Run([](Session& program) {
    program.console().MoveCursor(10, 1);
    // Row 10 is full after the question mark and blank, so the typed text stands on row 11 and
    // Enter ends on row 12.
    ReadLine(program, std::string(78, 'p'));
  });
  EXPECT_EQ(full_prompt.Text(10, 79, 80), "? ");
  EXPECT_EQ(full_prompt.Text(11, 1, 2), "ab");
  EXPECT_EQ(full_prompt.program.console().row(), 12);
}

TEST_F(LineInputTest, EchoOnRow24ScrollsAndKeepsRow25) {
  test_.Run([](Session& program) {
    program.console().PrintAt(25, 1, "KEEP", false);
  });
  // With the prompt's two cells, 80 fill row 24 and seven wrap. That scrolls the start of the line
  // to row 23, so Home has to find it there and not on the row where it began.
  const std::string typed = std::string(78, 'a') + "bcdefgh";
  test_.terminal.Type(typed).Then([&] {
    EXPECT_EQ(test_.terminal.cursor().row, 24);
    EXPECT_EQ(test_.terminal.cursor().column, 8);
  });
  // Editing after the scroll redraws in place.
  test_.terminal.Press(keys::kHome).Type("X").Press(keys::kEnter);
  EXPECT_EQ(ReadAt(24, 1, ""), "X" + typed.substr(1));
  // The line end after Enter scrolled once more.
  EXPECT_EQ(test_.Row(22), "? X" + std::string(77, 'a'));
  EXPECT_EQ(test_.Text(23, 1, 8), "bcdefgh ");
  EXPECT_EQ(test_.Row(24), std::string(80, ' '));
  EXPECT_EQ(test_.Text(25, 1, 4), "KEEP");
  EXPECT_EQ(test_.program.console().row(), 24);
}

TEST_F(LineInputTest, DeletingRedrawsTheTail) {
  test_.terminal.Type("abcdef").Press(keys::kHome).Press(keys::kDelete);
  test_.terminal.Press(keys::kDelete).Press(keys::kEnter);
  EXPECT_EQ(Read(), "cdef");
  // The tail moves two cells left, and the two cells it leaves must be blanked; otherwise the row
  // would read P? cdefef.
  EXPECT_EQ(test_.Text(5, 1, 9), "P? cdef  ");
}

TEST_F(LineInputTest, CommaGivesRedoFromStartAndQuotesAcceptIt) {
  // Marks the row under the input: after the refused line the message goes to row 7, and row 6 is
  // passed over without being erased.
  test_.Run([](Session& program) { program.console().PrintAt(6, 1, "ROW6"); });
  test_.terminal.Line("a,b").Line("\"a,b\"");
  EXPECT_EQ(ReadAt(5, 1, "NAME"), "a,b");
  EXPECT_EQ(test_.Text(5, 1, 11), "NAME? a,b  ");
  EXPECT_EQ(test_.Text(6, 1, 4), "ROW6");
  EXPECT_EQ(test_.Text(7, 1, 16), "Redo from start ");
  EXPECT_EQ(test_.Text(8, 1, 13), "NAME? \"a,b\"  ");
  EXPECT_EQ(test_.program.console().row(), 9);
}

TEST_F(LineInputTest, BlanksAroundTheTextAreRemoved) {
  test_.terminal.Line("   hello world   ");
  EXPECT_EQ(Read(), "hello world");
}

struct IntegerReadCase {
  // Typed in turn; the earlier ones are refused and the last gives the value.
  std::vector<std::string> lines;
  int16_t value;
  // The message rows after the first line's row (5), empty for none.
  std::vector<std::string> messages;
};

TEST(ReadIntegerTest, ValuesAndMessages) {
  // The 16-bit limits decide: -32768 fits, while 32768 is one too many and gives Overflow and then
  // the redo message. Text that is no number, such as 12a, gives the redo message alone.
  const IntegerReadCase cases[] = {
      {{""}, 0, {}},
      {{" 42 "}, 42, {}},
      {{"2.5"}, 2, {}},
      {{"&H1F"}, 31, {}},
      {{"-32768"}, -32768, {}},
      {{"40000", "7"}, 7, {"", "Overflow", "Redo from start", "N? 7"}},
      {{"32768", "-1"}, -1, {"", "Overflow", "Redo from start", "N? -1"}},
      {{"12a", "3"}, 3, {"", "Redo from start", "N? 3"}},
  };
  for (const IntegerReadCase& c : cases) {
    TestProgram test;
    for (const std::string& line : c.lines) test.terminal.Line(line);
    int16_t value = 0;
    test.Run([&](Session& program) {
      program.console().MoveCursor(5, 1);
      value = ReadInteger(program, "N");
    });
    EXPECT_EQ(value, c.value) << c.lines[0];
    EXPECT_EQ(test.Text(5, 1, 3 + static_cast<int>(c.lines[0].size())),
              "N? " + c.lines[0]);
    for (size_t i = 0; i < c.messages.size(); ++i) {
      const int row = 6 + static_cast<int>(i);
      // One column more than the message is compared, so longer text on the row fails too, and an
      // empty message means a row that starts blank.
      EXPECT_EQ(test.Text(row, 1, static_cast<int>(c.messages[i].size()) + 1),
                c.messages[i] + " ")
          << c.lines[0] << " row " << row;
    }
  }
}

TEST(LineInputBreak, CtrlCEndsTheProgramWithFilesClosed) {
  for (PcKey break_key : {keys::kCtrlC, PcKey{0, 0}}) {
    TestProgram test;
    test.terminal.TypeAhead("abc").PressAhead(break_key).TypeAhead("zz");
    RunResult result = test.Run([](Session& program) {
      program.files().Open(1, kCatalogFile, kCatalogRecordLength);
      program.console().MoveCursor(5, 1);
      // ReadLine does not return here: the run ends inside it, and the keys typed behind the break
      // are thrown away, as the empty keyboard and terminal below show.
      ReadLine(program, "P");
    });
    EXPECT_EQ(result.kind, RunResult::kExited);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(test.Text(5, 1, 14), "P? abc*Break* ");
    EXPECT_FALSE(test.program.files().IsOpen(1));
    EXPECT_TRUE(test.program.keyboard().empty());
    EXPECT_TRUE(test.terminal.exhausted());
  }
}

TEST(LineInputFlood, ManyKeysLeaveAConsistentLine) {
  // Thousands of mixed keys: the value is what the editor holds, within the
  // limit, and the program keeps answering.
  TestProgram test;
  const PcKey mix[] = {
      Char('q'),    Char(','),    Char('"'),        keys::kLeft,  keys::kInsert,
      keys::kTab,   Char('\x01'), keys::kBackspace, keys::kRight, keys::kDelete,
      Char('\xff'), keys::kHome,  keys::kCtrlRight, Char('7'),    keys::kEnd};
  // 7 and 15 share no factor, so the index visits all 15 keys in mixed order (0, 7, 14, 6, ...)
  // before it repeats. Enter is not among them, so the line stays open throughout.
  for (int i = 0; i < 5000; ++i) test.terminal.Press(mix[(i * 7) % 15]);
  test.terminal.Press(keys::kEsc).Line("done");
  std::string value;
  RunResult result = test.Run([&](Session& program) {
    program.console().MoveCursor(5, 1);
    value = ReadLine(program, "");
  });
  EXPECT_EQ(result.kind, RunResult::kReturned);
  EXPECT_EQ(value, "done");
  // Esc erased every row the text had reached.
  EXPECT_EQ(test.Row(5), "? done" + std::string(74, ' '));
  // The longest line, 255 characters after two prompt cells, covers 257 cells: rows 5 to 8. Row 9
  // is one beyond.
  for (int row = 6; row <= 9; ++row) {
    EXPECT_EQ(test.Row(row), std::string(80, ' ')) << row;
  }
}

}  // namespace
}  // namespace vorplex::testing
