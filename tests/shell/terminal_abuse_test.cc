// Keys that come faster than the program reads them, and pastes far longer
// than a line holds.
#include <gtest/gtest.h>

#include <string>

#include "catalog/records.h"
#include "shell/line_input.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

TEST(TerminalAbuse, APasteOfThousandsOfCharactersKeeps255AndBeepsTheRest) {
  struct PasteCase {
    const char* name;
    bool ahead;  // the whole paste is in the buffer before the input starts
    size_t length;
  };
  for (const PasteCase& c : {PasteCase{"TypedAhead", true, 5000},
                             PasteCase{"WhileReading", false, 3000},
                             PasteCase{"JustFits", true, 255}}) {
    SCOPED_TRACE(c.name);
    TestProgram test;
    std::string paste;
    for (size_t i = 0; i < c.length; ++i) {
      paste += static_cast<char>('a' + i % 26);
    }
    if (c.ahead) {
      test.terminal.TypeAhead(paste).PressAhead(keys::kEnter);
    } else {
      test.terminal.Type(paste).Press(keys::kEnter);
    }
    std::string line;
    EXPECT_EQ(
        test.Run([&](Session& program) { line = ReadLine(program, "NAME"); })
            .kind,
        RunResult::kReturned);
    EXPECT_EQ(line, paste.substr(0, 255));
    EXPECT_EQ(static_cast<size_t>(test.terminal.beeps()), c.length - 255);
  }
}

TEST(TerminalAbuse, AnIntegerPasteTooLongForALineIsAnOverflow) {
  TestProgram test;
  test.terminal.TypeAhead(std::string(4000, '9')).PressAhead(keys::kEnter);
  bool overflow = false, redo = false;
  test.terminal.Then([&] {
    for (int row = 1; row <= 24; ++row) {
      overflow = overflow || test.Row(row).starts_with("Overflow");
      redo = redo || test.Row(row).starts_with("Redo from start");
    }
  });
  test.terminal.Line("12");
  int16_t number = 0;
  EXPECT_EQ(test.Run([&](Session& program) {
                  number = ReadInteger(program, "DISK NUMBER ");
                })
                .kind,
            RunResult::kReturned);
  EXPECT_TRUE(overflow);
  EXPECT_TRUE(redo);
  EXPECT_EQ(number, 12);
  EXPECT_EQ(test.terminal.beeps(), 4000 - 255);
}

TEST(TerminalAbuse, AWholeSessionTypedAheadRunsAsIfTypedSlowly) {
  TestProgram test;
  const std::vector<CatalogRecord> catalog = {MakeRecord("GAME.EXE", 3),
                                              MakeRecord("WORD.COM", 4)};
  test.WriteCatalog(catalog);
  // Menu choice, search text, then the key that ends the search's wait,
  // which the menu then finds typed: " 6" ends the program.
  test.terminal.TypeAhead("1\rgame\r");
  test.terminal.Type(" ");
  test.terminal.TypeAhead("6\r");
  RunResult result = test.RunMenu();
  EXPECT_EQ(result.kind, RunResult::kExited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(test.ReadFile(kCatalogFile), CatalogBytes(catalog));
  EXPECT_TRUE(test.terminal.exhausted());
}

}  // namespace
}  // namespace vorplex::testing
