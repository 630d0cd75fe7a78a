/*
 * Runs the catalogue search against a scripted terminal and checks what it leaves on the screen,
 * in the key buffer and on disk. A test writes a catalogue file, queues the typed line and the key
 * presses, and only then calls Run, because the search reads its input from that script.
 * Afterwards the prompt is read from row 4, the matches from row 7 down and the wait message from
 * row 21. Two parameterized suites cover which fields match and where pages break.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "functions/search_catalog.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

// A PC text attribute: the high digit is the background (1, blue), the low digit the foreground
// (3, cyan).
constexpr uint8_t kCyanOnBlue = 0x13;
constexpr char kContinue[] = "HIT ANY KEY TO CONTINUE";

void Search(Session& program) { SearchCatalog(program); }

// The names on the match lines of the screen, rows 7 to 19, up to the first
// empty line.
std::vector<std::string> ListedNames(const TestProgram& test) {
  std::vector<std::string> names;
  for (int row = 7; row <= 19; ++row) {
    // Columns 5 to 16 inclusive are 12 characters, so shorter names come back padded and expected
    // values must carry the same blanks.
    std::string name = test.Text(row, 5, 16);
    if (name == std::string(12, ' ')) break;
    names.push_back(name);
  }
  return names;
}

// Padding to two digits keeps names at seven characters for 1 to 99, so five more blanks fill the
// 12-column name field.
std::string HitName(int i) {
  return "N" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".DAT";
}

// `count` records whose descriptions hold "HIT", named N01.DAT, N02.DAT ...
std::vector<CatalogRecord> Hits(int count) {
  std::vector<CatalogRecord> records;
  for (int i = 1; i <= count; ++i) {
    // The name holds no "HIT", so these records can match only through the description.
    records.push_back(MakeRecord(HitName(i), 5, "A HIT"));
  }
  return records;
}

std::string Blank(int width) { return std::string(width, ' '); }

TEST(Search, DrawsItsWindowOverTheMenuAndAsksForTheText) {
  TestProgram test;
  test.WriteCatalog({});
  // What the menu left on rows 23 and 24, below the window, stays.
  test.program.console().PrintAt(24, 1, "LEFT BY THE MENU", false);
  test.terminal.Line("abc").Type(" ");
  ASSERT_EQ(test.Run(Search).kind, RunResult::kReturned);

  EXPECT_EQ(test.Text(24, 1, 16), "LEFT BY THE MENU");
  EXPECT_EQ(test.Text(2, 32, 45), " VORPLEX V2.05");
  // The echo keeps the typed lower case; only the comparison ignores it.
  EXPECT_EQ(test.Text(4, 5, 33), "ENTER NAME TO SEARCH FOR? abc");
  EXPECT_EQ(test.At(4, 5).attribute, kCyanOnBlue);
  EXPECT_EQ(test.Text(21, 5, 27), kContinue);
  EXPECT_EQ(test.At(21, 5).attribute, kCyanOnBlue);
  // 0xC9 is the double-line top left corner in the PC character set, so the frame starts at row 1,
  // column 3.
  EXPECT_EQ(test.At(1, 3).character, 0xC9);
}

TEST(Search, EmptyTextEndsAtOnceWithoutTouchingTheCatalogue) {
  TestProgram test;
  test.terminal.Line("").Type("q");
  ASSERT_EQ(test.Run(Search).kind, RunResult::kReturned);
  EXPECT_EQ(test.Text(21, 5, 27), kContinue);
  // The next test shows that a search with text creates a missing catalogue, so its absence here
  // proves the empty text returned before that point.
  EXPECT_FALSE(test.FileExists(kCatalogFile));
  // The key that ended the wait is left for the menu.
  EXPECT_EQ(test.program.keyboard().PollKey(), "q");
  EXPECT_TRUE(test.terminal.exhausted());
}

TEST(Search, MissingCatalogueIsCreatedEmptyAndListsNothing) {
  TestProgram test;
  test.terminal.Line("A").Type(" ");
  ASSERT_EQ(test.Run(Search).kind, RunResult::kReturned);
  EXPECT_TRUE(test.FileExists(kCatalogFile));
  EXPECT_EQ(test.ReadFile(kCatalogFile), "");
  EXPECT_TRUE(ListedNames(test).empty());
  EXPECT_EQ(test.Text(21, 5, 27), kContinue);
  EXPECT_FALSE(test.program.files().IsOpen(1));
}

// The row splits into name (columns 5 to 16), disk number (from 19) and description (30 to 69).
// The number's first column is for the sign: 1234 shows as " 1234 " and -3 as "-3 ". The version
// "2.0" is not shown.
TEST(Search, MatchLineLayout) {
  TestProgram test;
  test.WriteCatalog({MakeRecord("GAME.EXE", 1234, "A GAME OF CHESS", "2.0"),
                     MakeRecord("TOOL.COM", -3, "GAME TOOLS")});
  test.terminal.Line("game").Type(" ");
  ASSERT_EQ(test.Run(Search).kind, RunResult::kReturned);

  EXPECT_EQ(test.Text(7, 4, 76), Blank(1) + "GAME.EXE    " + Blank(2) +
                                     " 1234 " + Blank(5) + "A GAME OF CHESS" +
                                     Blank(25) + Blank(7));
  EXPECT_EQ(test.Text(8, 5, 16), "TOOL.COM    ");
  EXPECT_EQ(test.Text(8, 19, 21), "-3 ");
  EXPECT_EQ(test.Text(8, 30, 69), "GAME TOOLS" + Blank(30));
  EXPECT_EQ(test.At(7, 5).attribute, kCyanOnBlue);
  EXPECT_EQ(test.At(7, 69).attribute, kCyanOnBlue);
  EXPECT_EQ(test.Text(9, 5, 16), Blank(12));
}

struct FieldCase {
  const char* label;
  // Double quotes inside the text keep leading or trailing blanks as part of what is searched for.
  const char* typed;
  std::vector<CatalogRecord> catalogue;
  std::vector<std::string> listed;  // names, 12 characters each
};

class SearchFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(SearchFields, ListsEachMatchingRecordOnceInCatalogueOrder) {
  const FieldCase& c = GetParam();
  TestProgram test;
  test.WriteCatalog(c.catalogue);
  // Taken before the run so that the comparison at the end shows the search leaves the file's
  // bytes as they were.
  std::string before = test.ReadFile(kCatalogFile);
  test.terminal.Line(c.typed).Type(" ");
  ASSERT_EQ(test.Run(Search).kind, RunResult::kReturned);
  EXPECT_EQ(ListedNames(test), c.listed);
  EXPECT_EQ(test.ReadFile(kCatalogFile), before);
}

// The disk number is searched as decimal text with its sign position: " 1" finds 1 and 10 but not
// 21 or -1, and "-1" finds -12 but not 12. ONEBOTH matches "1" in both its number and its
// description, yet is listed once. Names and descriptions are compared with their padding, so "T"
// and two blanks finds A.TXT but not ABCDEFGH.TXT, which fills all 12 columns.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchFields,
    ::testing::Values(
        FieldCase{
            "DigitInDiskNumbers",
            "1",
            {MakeRecord("ONE", 1), MakeRecord("TWO", 2), MakeRecord("TEN", 10),
             MakeRecord("NINETEEN", 19), MakeRecord("TWENTY", 20),
             MakeRecord("TWENTYONE", 21), MakeRecord("THIRTYONE", 31),
             MakeRecord("MINUSONE", -1), MakeRecord("ONEBOTH", 1, "VOLUME 1"),
             MakeRecord("X", 7, "PART 1"), MakeRecord("X1.TXT", 7),
             MakeRecord("ZERO", 0)},
            {"ONE         ", "TEN         ", "NINETEEN    ", "TWENTYONE   ",
             "THIRTYONE   ", "MINUSONE    ", "ONEBOTH     ", "X           ",
             "X1.TXT      "}},
        FieldCase{"BlankSignPositionOfTheDiskNumber",
                  "\" 1\"",
                  {MakeRecord("ONE", 1), MakeRecord("TWENTYONE", 21),
                   MakeRecord("MINUSONE", -1), MakeRecord("TEN", 10)},
                  {"ONE         ", "TEN         "}},
        FieldCase{"SignPositionOfTheDiskNumber",
                  "-1",
                  {MakeRecord("PLUS", 12), MakeRecord("MINUS", -12),
                   MakeRecord("NAMED-1", 3)},
                  {"MINUS       ", "NAMED-1     "}},
        FieldCase{"LowerCaseStoredNeverMatches",
                  "game",
                  {MakeRecord("game.exe", 1, "a game"),
                   MakeRecord("GAME.EXE", 1), MakeRecord("X", 1, "THE GAME")},
                  {"GAME.EXE    ", "X           "}},
        FieldCase{"OnlyTheLettersAToZAreUpperCased",
                  "\x84x",
                  {MakeRecord("X", 1, "\x84X"), MakeRecord("Y", 1, "\x8EX")},
                  {"X           "}},
        FieldCase{"TrailingBlanksAreMatched",
                  "\"t  \"",
                  {MakeRecord("A.TXT", 1), MakeRecord("ABCDEFGH.TXT", 1),
                   MakeRecord("B", 1, "LAST"), MakeRecord("C", 1, "T")},
                  {"A.TXT       ", "B           ", "C           "}},
        FieldCase{
            "NoMatchAcrossFieldBoundaries",
            "TXT",
            // Disk 21592 is stored as the bytes "XT" right after the
            // name; the description's last bytes run on into the
            // version.
            {MakeRecord("ABCDEFGH.TXT", 1), MakeRecord("ABCDEFGHIJ.T", 21592),
             MakeRecord("V", 1, std::string(38, '-') + "TX", "T")},
            {"ABCDEFGH.TXT"}},
        FieldCase{"DiskNumberBytesAreNotText",
                  // Disk 12592 is stored as the bytes "01".
                  "01",
                  {MakeRecord("AB", 12592), MakeRecord("C01", 5),
                   MakeRecord("D", 1010)},
                  {"C01         ", "D           "}},
        FieldCase{"VersionIsNotSearched",
                  "BETA",
                  {MakeRecord("A", 1, "X", "BETA"), MakeRecord("B", 1, "BETA")},
                  {"B           "}}),
    [](const ::testing::TestParamInfo<FieldCase>& param) {
      // The label becomes part of the test name, so it must be unique and hold only letters,
      // digits or underscores.
      return std::string(param.param.label);
    });

TEST(Search, TrailingPartialRecordIsNeverRead) {
  // Both lengths take in the whole 12-byte name, so a search that accepted a short record would
  // list HIT4.ZZZ.
  for (size_t partial : {30u, 58u}) {
    TestProgram test;
    std::string bytes =
        CatalogBytes({MakeRecord("HIT1", 1, "HIT"), MakeRecord("NONE", 2),
                      MakeRecord("HIT3.ZZZ", 3)});
    // The tail is the start of a record that would match by its name.
    bytes +=
        CatalogBytes({MakeRecord("HIT4.ZZZ", 4, "HIT")}).substr(0, partial);
    test.WriteFile(kCatalogFile, bytes);
    test.terminal.Line("hit").Type(" ");
    ASSERT_EQ(test.Run(Search).kind, RunResult::kReturned);
    EXPECT_EQ(ListedNames(test),
              (std::vector<std::string>{"HIT1        ", "HIT3.ZZZ    "}))
        << partial;
    EXPECT_EQ(test.ReadFile(kCatalogFile), bytes);
  }
}

TEST(Search, ListsMatchesThroughoutALargeCatalogue) {
  TestProgram test;
  std::vector<CatalogRecord> records;
  std::vector<std::string> expected;
  for (int i = 1; i <= 10000; ++i) {
    // Hits are record 1, the ten multiples of 997 up to 9970, and record 10000. These 12 stay
    // below the 13 lines that would cause a page wait, so one key is enough and every name is
    // still on the screen at the end.
    bool hit = i == 1 || i % 997 == 0 || i == 10000;
    std::string name = (hit ? "HIT" : "MISS") + std::to_string(i);
    records.push_back(MakeRecord(name, 7));
    if (hit)
      expected.push_back(name + Blank(12 - static_cast<int>(name.size())));
  }
  test.WriteCatalog(records);
  test.terminal.Line("hit").Type(" ");
  ASSERT_EQ(test.Run(Search).kind, RunResult::kReturned);
  ASSERT_EQ(expected.size(), 12u);
  EXPECT_EQ(ListedNames(test), expected);
}

// The fields must satisfy matches = 13 * page_waits + lines_on_last_page, as in 27 = 13 * 2 + 1.
// An exact multiple of 13 leaves 0 lines, because the full page is cleared after its wait even
// when no match follows.
struct PageCase {
  int matches;
  int page_waits;
  int lines_on_last_page;
};

class SearchPages : public ::testing::TestWithParam<PageCase> {};

// Every full page of 13 lines waits for a key; the text, the page waits and
// the final wait take one script step each, and every key that ended a wait
// is left in the buffer.
TEST_P(SearchPages, WaitsAfterEveryThirteenthLine) {
  const PageCase& c = GetParam();
  TestProgram test;
  std::vector<CatalogRecord> records = Hits(c.matches);
  // A record without "HIT" after the third match shows that records passed over neither take a
  // line nor count towards the 13. The insertion needs at least three matches.
  records.insert(records.begin() + 3, MakeRecord("MISS.TXT", 5));
  test.WriteCatalog(records);
  test.terminal.Line("hit");
  for (int wait = 0; wait < c.page_waits + 1; ++wait) {
    // Each wait gets a different letter, so reading the buffer back below also proves the order of
    // the keys.
    test.terminal.Type(std::string(1, static_cast<char>('a' + wait)));
  }
  ASSERT_EQ(test.Run(Search).kind, RunResult::kReturned);
  EXPECT_TRUE(test.terminal.exhausted());
  for (int wait = 0; wait < c.page_waits + 1; ++wait) {
    EXPECT_EQ(test.program.keyboard().PollKey(),
              std::string(1, static_cast<char>('a' + wait)));
  }
  std::vector<std::string> expected;
  // For 14 matches with 1 line left, this runs for 14 only; for 13 with 0 left it starts at 14 and
  // adds nothing, so an empty list is expected.
  for (int i = c.matches - c.lines_on_last_page + 1; i <= c.matches; ++i) {
    expected.push_back(HitName(i) + "     ");
  }
  EXPECT_EQ(ListedNames(test), expected);
  EXPECT_EQ(test.Text(21, 5, 27), kContinue);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, SearchPages,
    ::testing::Values(PageCase{12, 0, 12}, PageCase{13, 1, 0},
                      PageCase{14, 1, 1}, PageCase{26, 2, 0},
                      PageCase{27, 2, 1}),
    [](const auto& param_info) {
      return std::to_string(param_info.param.matches) + "Matches";
    });

TEST(Search, PageTurnShowsTheFullPageThenAFreshOneWithoutQuestionMark) {
  TestProgram test;
  test.WriteCatalog(Hits(14));
  std::vector<std::string> first_page;
  std::string first_wait_row;
  // The callback runs between the typed line and the first key, while the full page is waiting.
  // The page has to be copied there, since the screen shows only the second one once Run returns.
  test.terminal.Line("hit")
      .Then([&] {
        first_page = ListedNames(test);
        first_wait_row = test.Text(21, 5, 27);
      })
      .Type(" ")
      .Type(" ");
  ASSERT_EQ(test.Run(Search).kind, RunResult::kReturned);

  ASSERT_EQ(first_page.size(), 13u);
  EXPECT_EQ(first_page.front(), "N01.DAT     ");
  EXPECT_EQ(first_page.back(), "N13.DAT     ");
  EXPECT_EQ(first_wait_row, kContinue);
  // After a page turn the prompt is redrawn with the upper-cased search text and no question mark;
  // the blank columns checked next show that nothing of the first prompt remains.
  EXPECT_EQ(test.Text(4, 5, 32), "ENTER NAME TO SEARCH FOR HIT");
  EXPECT_EQ(test.Text(4, 33, 76), Blank(44));
  EXPECT_EQ(ListedNames(test), std::vector<std::string>{"N14.DAT     "});
  // ListedNames looks at the name columns only; this checks that the first page's number and
  // description are gone from row 8 too.
  EXPECT_EQ(test.Text(8, 4, 76), Blank(73));
  EXPECT_EQ(test.Text(2, 32, 45), " VORPLEX V2.05");
}

}  // namespace
}  // namespace vorplex::testing
