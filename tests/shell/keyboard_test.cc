#include "shell/keyboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/line_input.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

TEST(Keyboard, PollKeyGivesOneOrTwoCharactersAndNeverWaits) {
  TestProgram test;
  test.terminal.PressAhead(keys::kUp).TypeAhead("a").PressAhead(keys::F(11));
  Keyboard& keyboard = test.program.keyboard();
  EXPECT_EQ(keyboard.PollKey(), std::string("\0\x48", 2));
  EXPECT_EQ(keyboard.PollKey(), "a");
  EXPECT_EQ(keyboard.PollKey(), std::string("\0\x85", 2));
  EXPECT_EQ(keyboard.PollKey(), "");
  // A key that is not typed yet is not seen by a poll.
  test.terminal.Type("b");
  EXPECT_EQ(keyboard.PollKey(), "");
  EXPECT_EQ(test.terminal.keys_left(), 1u);
}

TEST(Keyboard, WaitForKeyLeavesTheKeyForTheNextReader) {
  TestProgram test;
  test.terminal.TypeAhead("x").Type("y");
  Keyboard& keyboard = test.program.keyboard();
  keyboard.WaitForKey();
  // The key typed before the wait stays ahead of the one that ended it.
  EXPECT_EQ(keyboard.PollKey(), "x");
  EXPECT_EQ(keyboard.PollKey(), "y");
  EXPECT_EQ(keyboard.PollKey(), "");
}

// Every key ends the wait; one with a PC code joins the buffer behind the
// keys already there, one without (Shift alone) leaves the buffer as it was.
TEST(Keyboard, WaitForKeyEndsOnEveryKeyWithOrWithoutCode) {
  struct Case {
    const char* name;
    std::optional<PcKey> ending_key;
    std::string left;
  };
  const Case cases[] = {
      {"Alt+A", PcKey{0, 30}, std::string("\0\x1e", 2)},
      {"Shift+F1", PcKey{0, 84}, std::string("\0\x54", 2)},
      {"Ctrl+Up", PcKey{0, 141}, std::string("\0\x8d", 2)},
      {"Alt+Del", PcKey{0, 163}, std::string("\0\xa3", 2)},
      {"a key without code", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestProgram test;
    test.terminal.TypeAhead("x");
    if (c.ending_key) {
      test.terminal.Press(*c.ending_key);
    } else {
      test.terminal.PressKeyWithoutCode();
    }
    Keyboard& keyboard = test.program.keyboard();
    keyboard.WaitForKey();
    EXPECT_TRUE(test.terminal.exhausted());
    EXPECT_EQ(keyboard.PollKey(), "x");
    EXPECT_EQ(keyboard.PollKey(), c.left);
    EXPECT_EQ(keyboard.PollKey(), "");
  }
}

// A key without code is no key to a reader that takes one.
TEST(Keyboard, TakeKeyPassesOverAKeyWithoutCode) {
  TestProgram test;
  test.terminal.PressKeyWithoutCode().Type("a");
  EXPECT_EQ(test.program.keyboard().TakeKey(), keys::Char('a'));
}

TEST(Keyboard, KeyLeftByWaitForKeyStartsTheNextLineInput) {
  struct Case {
    const char* name;
    PcKey ending_key;
    const char* then_typed;
    std::string value;
    std::string row;
  };
  const Case cases[] = {
      {"a digit is already typed", keys::Char('1'), "", "1", "? 1"},
      {"Enter gives the empty line", keys::kEnter, nullptr, "", "?  "},
  };
  for (const Case& c : cases) {
    TestProgram test;
    test.terminal.Press(c.ending_key);
    if (c.then_typed != nullptr) test.terminal.Line(c.then_typed);
    std::string value = "<none>";
    RunResult result = test.Run([&](Session& program) {
      program.keyboard().WaitForKey();
      program.console().MoveCursor(5, 1);
      value = ReadLine(program, "");
    });
    EXPECT_EQ(result.kind, RunResult::kReturned) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
    EXPECT_EQ(test.Text(5, 1, 3), c.row) << c.name;
    EXPECT_TRUE(test.terminal.exhausted()) << c.name;
  }
}

TEST(Keyboard, ClearEmptiesTheBuffer) {
  TestProgram test;
  test.terminal.TypeAhead("abc");
  Keyboard& keyboard = test.program.keyboard();
  EXPECT_EQ(keyboard.PollKey(), "a");
  EXPECT_FALSE(keyboard.empty());
  keyboard.Clear();
  EXPECT_EQ(keyboard.PollKey(), "");
}

}  // namespace
}  // namespace vorplex::testing
