/*
 * Queues keys in a TestProgram, runs RecordEditor through Edit, and compares the screen and the
 * catalogue's bytes with what the keys should have produced. Most tests start from the three
 * records of Three(), with record 1 current, and end the editor with Esc; Then callbacks look at
 * the screen or the file between two keys. The byte checks rely on a record of 59 bytes: name at
 * 0, disk number at 12, description at 14, version at 54. Later tests cover an empty file, an
 * incomplete last record, 40000 records and a failing write.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "functions/record_editor.h"
#include "support/fault_injection_host_files.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

// The high four bits are the background and the low four the foreground: 0x1E is yellow (14) on
// blue (1).
constexpr uint8_t kWhiteOnBlack = 0x07;
constexpr uint8_t kCyanOnBlack = 0x03;
constexpr uint8_t kCyanOnBlue = 0x13;
constexpr uint8_t kYellowOnBlue = 0x1E;
// Exactly 23 characters with the closing blank, as wide as columns 40 to 62.
constexpr char kNotFound[] = "NOT FOUND    HIT A KEY ";

void Edit(Session& program) { RecordEditor(program); }

// The locate cases depend on these texts: FILE occurs in records 1 and 2 but not in 3, and -3 is
// found solely in a disk number. GAMMA.TXT has a blank version.
std::vector<CatalogRecord> Three() {
  return {MakeRecord("ALPHA.COM", 1, "FIRST FILE", "1.0"),
          MakeRecord("BETA.EXE", 2, "SECOND FILE", "2.1"),
          MakeRecord("GAMMA.TXT", -3, "THIRD")};
}

std::string Blank(int width) { return std::string(width, ' '); }

// The name shown in the record display.
std::string ShownName(const TestProgram& test) { return test.Text(6, 6, 17); }

// A name over 12 characters gives a negative width, which becomes a huge count in Blank and
// throws.
std::string Padded(const std::string& name) {
  return name + Blank(12 - static_cast<int>(name.size()));
}

TEST(Editor, SetsUpTheScreenAndShowsRecordOne) {
  TestProgram test;
  test.WriteCatalog(Three());
  test.terminal.Press(keys::kEsc);
  ASSERT_EQ(test.Run(Edit).kind, RunResult::kReturned);

  EXPECT_EQ(test.Text(2, 32, 47), " VORPLEX v.205-E");
  EXPECT_EQ(test.Text(5, 10, 13), "NAME");
  EXPECT_EQ(test.Text(5, 30, 35), "DISK #");
  EXPECT_EQ(test.Text(8, 6, 30), "              DESCRIPTION");
  EXPECT_EQ(test.Text(8, 50, 52), "VER");
  EXPECT_EQ(test.At(5, 10).attribute, kCyanOnBlue);

  // Black value areas with the values in cyan on black.
  EXPECT_EQ(test.Text(6, 5, 18), " ALPHA.COM    ");
  // The area is columns 31 to 37; the number takes 32 to 34 as sign position, digit and closing
  // blank.
  EXPECT_EQ(test.Text(6, 31, 37), "  1    ");
  EXPECT_EQ(test.Text(9, 6, 46), " FIRST FILE" + Blank(30));
  EXPECT_EQ(test.Text(9, 48, 53), " 1.0  ");
  // These are margin cells, which the values do not touch, so they keep the colour of the cleared
  // area. The version has a margin on its left side only: its five characters run to column 53,
  // the edge of the area.
  for (auto [row, column] :
       {std::pair{6, 5}, {6, 18}, {6, 31}, {6, 37}, {9, 6}, {9, 48}}) {
    EXPECT_EQ(test.At(row, column).attribute, kWhiteOnBlack)
        << row << "," << column;
  }
  // First and last cells of the values. They are cyan even where the character is a blank, which
  // shows that the full field width is written.
  for (auto [row, column] : {std::pair{6, 6},
                             {6, 17},
                             {6, 32},
                             {6, 34},
                             {9, 7},
                             {9, 46},
                             {9, 49},
                             {9, 53}}) {
    EXPECT_EQ(test.At(row, column).attribute, kCyanOnBlack)
        << row << "," << column;
  }

  EXPECT_EQ(test.Text(12, 8, 26), "<V> TO EDIT VERSION");
  EXPECT_EQ(test.Text(13, 8, 30), "<D> TO EDIT DESCRIPTION");
  EXPECT_EQ(test.Text(14, 8, 28), "<N> TO GO NEXT RECORD");
  EXPECT_EQ(test.Text(15, 8, 35), "<P> TO GO TO PREVIOUS RECORD");
  EXPECT_EQ(test.Text(16, 8, 33), "<S> TO SEARCH FOR A STRING");
  EXPECT_EQ(test.Text(21, 10, 25), "HIT <ESC> TO END");
  EXPECT_EQ(test.At(16, 8).attribute, kYellowOnBlue);
  EXPECT_EQ(test.At(21, 10).attribute, kYellowOnBlue);

  EXPECT_FALSE(test.program.files().IsOpen(1));
  // Looking at a record must not write to the file.
  EXPECT_EQ(test.ReadFile(kCatalogFile), CatalogBytes(Three()));
}

struct StepCase {
  const char* label;
  std::vector<PcKey> keys;
  std::string shown;
};

class EditorSteps : public ::testing::TestWithParam<StepCase> {};

// The name is read after the editor has returned, which works because Esc leaves the last display
// standing.
TEST_P(EditorSteps, ShowsTheRecordReached) {
  const StepCase& c = GetParam();
  TestProgram test;
  test.WriteCatalog(Three());
  for (PcKey key : c.keys) test.terminal.Press(key);
  test.terminal.Press(keys::kEsc);
  ASSERT_EQ(test.Run(Edit).kind, RunResult::kReturned);
  // An Esc taken too late or a key never asked for would leave input in the script, and the name
  // alone might not show it.
  EXPECT_TRUE(test.terminal.exhausted());
  EXPECT_EQ(ShownName(test), Padded(c.shown));
}

// Both cases of a letter work, and stepping wraps at either end. In the last case four foreign
// keys come first; had any of them moved the record, N would not land on BETA.EXE.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditorSteps,
    ::testing::Values(
        StepCase{"Next", {keys::Char('N')}, "BETA.EXE"},
        StepCase{"NextTwice", {keys::Char('n'), keys::Char('N')}, "GAMMA.TXT"},
        StepCase{"NextOnLastWraps",
                 {keys::Char('N'), keys::Char('N'), keys::Char('N')},
                 "ALPHA.COM"},
        StepCase{"PreviousOnFirstWraps", {keys::Char('P')}, "GAMMA.TXT"},
        StepCase{
            "PreviousTwice", {keys::Char('p'), keys::Char('P')}, "BETA.EXE"},
        StepCase{"NextThenPrevious",
                 {keys::Char('N'), keys::Char('P')},
                 "ALPHA.COM"},
        StepCase{"KeysOutsideTheSetIgnored",
                 {keys::Char('X'), keys::kDown, keys::F(1), keys::kEnter,
                  keys::Char('N')},
                 "BETA.EXE"}),
    [](const ::testing::TestParamInfo<StepCase>& param) {
      return std::string(param.param.label);
    });

// `expected` is the complete record after the edit, so fields that were not edited are checked
// too.
struct EditCase {
  const char* label;
  std::string before;  // keys before the edit key
  char key;
  std::string typed;
  int record;  // index into Three()
  CatalogRecord expected;
};

class EditorEdits : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditorEdits, WritesTheRecordAtOnceAndShowsIt) {
  const EditCase& c = GetParam();
  TestProgram test;
  test.WriteCatalog(Three());
  std::vector<CatalogRecord> expected = Three();
  // The rest of the list stays as stored, so the comparison of the whole file also catches a write
  // to the wrong record.
  expected[static_cast<size_t>(c.record)] = c.expected;
  std::string written;
  // The file is read while the editor still waits for Esc; a version that saved on leaving would
  // fail here.
  test.terminal.Type(c.before)
      .Type(std::string(1, c.key))
      .Line(c.typed)
      .Then([&] { written = test.ReadFile(kCatalogFile); })
      .Press(keys::kEsc);
  ASSERT_EQ(test.Run(Edit).kind, RunResult::kReturned);

  EXPECT_EQ(written, CatalogBytes(expected));
  EXPECT_EQ(test.ReadFile(kCatalogFile), CatalogBytes(expected));
  EXPECT_EQ(test.Text(9, 7, 46), FieldView(c.expected.description));
  EXPECT_EQ(test.Text(9, 49, 53), FieldView(c.expected.version));
}

// The version keeps its case and is cut to five characters, so "1.2beta" becomes "1.2be". The
// description is upper-cased and cut to forty: after 39 times 'a', the 'b' is the fortieth and
// stays, while "cdef" is dropped. An empty answer blanks the field instead of keeping the old
// value.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditorEdits,
    ::testing::Values(
        EditCase{"VersionKeepsCaseAndFirstFive", "", 'V', "1.2beta", 0,
                 MakeRecord("ALPHA.COM", 1, "FIRST FILE", "1.2be")},
        EditCase{"ShortVersionIsBlankFilled", "", 'v', "x", 0,
                 MakeRecord("ALPHA.COM", 1, "FIRST FILE", "x")},
        EditCase{"EmptyVersion", "", 'V', "", 0,
                 MakeRecord("ALPHA.COM", 1, "FIRST FILE", "")},
        EditCase{"DescriptionIsUpperCased", "", 'D', "new text", 0,
                 MakeRecord("ALPHA.COM", 1, "NEW TEXT", "1.0")},
        EditCase{"LongDescriptionKeepsFirstForty", "", 'd',
                 std::string(39, 'a') + "bcdef", 0,
                 MakeRecord("ALPHA.COM", 1, std::string(39, 'A') + "B", "1.0")},
        EditCase{"EditAfterNext", "N", 'D', "b", 1,
                 MakeRecord("BETA.EXE", 2, "B", "2.1")},
        EditCase{"EditAfterWrapBack", "P", 'V', "9", 2,
                 [] {
                   CatalogRecord r = MakeRecord("GAMMA.TXT", -3, "THIRD");
                   r.version = FieldText<5>("9");
                   return r;
                 }()}),
    [](const ::testing::TestParamInfo<EditCase>& param) {
      return std::string(param.param.label);
    });

// Showing a value again redraws its own area and nothing beyond it, so the tail of a long answer
// stays visible. The empty search at the end finds the current record and sets up the whole
// screen, which clears the tails without changing the record.
TEST(Editor, TypedTextBeyondTheValueAreasStaysUntilTheNextSetUp) {
  TestProgram test;
  test.WriteCatalog(Three());
  std::string after_version, after_description;
  test.terminal.Type("V")
      .Line("abcdefghij")
      .Then([&] { after_version = test.Text(9, 48, 59); })
      .Type("D")
      .Line(std::string(40, 'a') + "bcdefghijk")
      .Then([&] {
        after_description = test.Text(9, 47, 47) + "|" + test.Text(9, 54, 56);
      })
      .Type("S")
      .Line("")
      .Press(keys::kEsc);
  ASSERT_EQ(test.Run(Edit).kind, RunResult::kReturned);

  // "? " stood in columns 48 and 49 and the typing began in column 50.
  EXPECT_EQ(after_version, " abcdeefghij");
  // The typing began in column 7: the 41st character in column 47, the 48th
  // to 50th in columns 54 to 56.
  EXPECT_EQ(after_description, "b|ijk");
  EXPECT_EQ(test.Text(9, 47, 47), " ");
  EXPECT_EQ(test.Text(9, 54, 59), Blank(6));
  EXPECT_EQ(test.Text(9, 7, 46), std::string(40, 'A'));
}

struct EmptyCase {
  const char* label;
  std::string keys;  // Enter as '\r'
  std::string file;  // the catalogue afterwards
};

// No catalogue is written beforehand, so the editor starts on a file without records.
class EditorEmptyCatalogue : public ::testing::TestWithParam<EmptyCase> {};

TEST_P(EditorEmptyCatalogue, WorksOnRecordOneReadAsZeroBytes) {
  const EmptyCase& c = GetParam();
  TestProgram test;
  test.terminal.Type(c.keys).Press(keys::kEsc);
  ASSERT_EQ(test.Run(Edit).kind, RunResult::kReturned);
  EXPECT_TRUE(test.terminal.exhausted());
  EXPECT_EQ(test.ReadFile(kCatalogFile), c.file);
  EXPECT_EQ(test.Text(6, 32, 34), " 0 ");
  // The zero byte itself is on the screen, not a blank. An edit fills in one field and leaves the
  // name as zero bytes, so both arms give 0 for the cases below.
  EXPECT_EQ(test.At(6, 6).character, c.file.empty() ? 0 : c.file[0]);
}

// Puts the texts over a record of zero bytes. They replace as many bytes as they are long, so a
// caller passes a field with its blanks, and "" leaves the field as zero bytes. A text longer than
// its field would run into the next one or lengthen the record.
std::string EmptyEdited(const std::string& description,
                        const std::string& version) {
  std::string record(59, '\0');
  record.replace(14, description.size(), description);
  record.replace(54, version.size(), version);
  return record;
}

// N and P have nowhere to go and write nothing; an edit after them creates record 1. The quotes
// typed around y are not stored. Even an empty search text finds nothing here, though in a filled
// catalogue it matches the current record.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditorEmptyCatalogue,
    ::testing::Values(
        EmptyCase{"OnlyEsc", "", ""}, EmptyCase{"NextAndPrevious", "NPNP", ""},
        EmptyCase{"VersionWritesRecordOne", "Vx\r", EmptyEdited("", "x    ")},
        EmptyCase{"NextStaysOnRecordOne", "NNVx\r", EmptyEdited("", "x    ")},
        EmptyCase{"PreviousStaysOnRecordOne", "PD\"y\"\r",
                  EmptyEdited("Y" + std::string(39, ' '), "")},
        // Both locates end in NOT FOUND; the key for its wait is ignored.
        EmptyCase{"LocateFindsNothing", "Sa\rXS\rX", ""}),
    [](const ::testing::TestParamInfo<EmptyCase>& param) {
      return std::string(param.param.label);
    });

struct LocateCase {
  const char* label;
  std::string keys;  // Enter as '\r'; a NOT FOUND wait takes the next key
  std::string shown;
  int not_found;  // how many locates ended in NOT FOUND
};

class EditorLocate : public ::testing::TestWithParam<LocateCase> {};

TEST_P(EditorLocate, FindsFromTheCurrentRecordOn) {
  const LocateCase& c = GetParam();
  TestProgram test;
  test.WriteCatalog(Three());
  int not_found = 0;
  // The keys go in singly so that the screen is looked at after each of them. NOT FOUND is visible
  // just while its wait lasts, so one failed locate is counted once.
  for (char key : c.keys) {
    test.terminal.Type(std::string(1, key));
    test.terminal.Then([&] {
      if (test.Text(13, 40, 62) == kNotFound) ++not_found;
    });
  }
  test.terminal.Press(keys::kEsc);
  ASSERT_EQ(test.Run(Edit).kind, RunResult::kReturned);
  EXPECT_TRUE(test.terminal.exhausted());
  EXPECT_EQ(ShownName(test), Padded(c.shown));
  // The count is needed because a failed locate shows record 1, which looks the same as finding
  // ALPHA.COM.
  EXPECT_EQ(not_found, c.not_found);
  // Every locate ends in a full set-up: no prompt is left on row 13.
  EXPECT_EQ(test.Text(13, 36, 76), Blank(41));
  EXPECT_EQ(test.ReadFile(kCatalogFile), CatalogBytes(Three()));
}

// A search begins with the current record, ignores case and does not wrap: after NN, "alpha" lies
// behind and is not found. A failure makes record 1 current, so in "NSzzz\rN" the N that ends the
// wait then acts as a command and shows BETA.EXE. With "XP" the X is ignored and P wraps from
// record 1 to GAMMA.TXT.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditorLocate,
    ::testing::Values(
        LocateCase{"ByName", "Sbeta\r", "BETA.EXE", 0},
        LocateCase{"ByDescription", "sthird\r", "GAMMA.TXT", 0},
        LocateCase{"NameBeforeDescription", "S.\r", "ALPHA.COM", 0},
        LocateCase{"DiskNumberNotTested", "S-3\rX", "ALPHA.COM", 1},
        LocateCase{"CurrentRecordItself", "Sfile\r", "ALPHA.COM", 0},
        LocateCase{"SameTextTwiceFindsTheSameRecord", "NSfile\rSfile\r",
                   "BETA.EXE", 0},
        LocateCase{"NextOccurrenceAfterN", "Sfile\rNSfile\r", "BETA.EXE", 0},
        LocateCase{"TextOnlyBeforeTheCurrentRecord", "NNSalpha\rX", "ALPHA.COM",
                   1},
        LocateCase{"NotFoundMakesRecordOneCurrent", "NNSzzz\rXN", "BETA.EXE",
                   1},
        LocateCase{"EmptyTextFindsTheCurrentRecord", "NS\r", "BETA.EXE", 0},
        LocateCase{"KeyEndingTheWaitIsReadNext", "NSzzz\rN", "BETA.EXE", 1},
        LocateCase{"KeyOutsideTheSetEndingTheWaitIsIgnored", "NSzzz\rXP",
                   "GAMMA.TXT", 1}),
    [](const ::testing::TestParamInfo<LocateCase>& param) {
      return std::string(param.param.label);
    });

// Only one Esc is queued: it ends the wait and then, read again as a command, ends the editor.
TEST(Editor, NotFoundMessageAndEscEndingItsWait) {
  TestProgram test;
  test.WriteCatalog(Three());
  std::string message;
  uint8_t attribute = 0;
  test.terminal.Type("S")
      .Line("this text is long enough")
      .Then([&] {
        // Column 63 is one past the message. It holds the 21st typed character, the 'o' of
        // "enough", so the typing began in column 43.
        message = test.Text(13, 40, 63);
        attribute = test.At(13, 40).attribute;
      })
      .Press(keys::kEsc);
  ASSERT_EQ(test.Run(Edit).kind, RunResult::kReturned);
  EXPECT_TRUE(test.terminal.exhausted());
  // The 23 blanks clear the prompt up to column 62; the rest of the typed
  // text stays.
  EXPECT_EQ(message, std::string(kNotFound) + "o");
  EXPECT_EQ(attribute, kYellowOnBlue);
  EXPECT_FALSE(test.program.files().IsOpen(1));
}

// `tail_bytes` is how much of a fourth record follows the three whole ones.
struct TailCase {
  size_t tail_bytes;
  bool located;
};

class EditorPartialRecord : public ::testing::TestWithParam<TailCase> {};

// NNN goes over records 2 and 3 and wraps to 1, and P wraps back to 3, so stepping treats the file
// as three records whatever the tail. The next N returns to record 1, from where the search runs
// through all of them.
TEST_P(EditorPartialRecord, OnlyTheLocateReachesIt) {
  const TailCase& c = GetParam();
  TestProgram test;
  const std::string tail =
      CatalogBytes({MakeRecord("TAIL.DAT", 4, "TAIL OF THE FILE")})
          .substr(0, c.tail_bytes);
  const std::string bytes = CatalogBytes(Three()) + tail;
  test.WriteFile(kCatalogFile, bytes);
  std::vector<std::string> shown;
  auto note = [&] {
    shown.push_back(test.Text(6, 6, 17) + "|" + test.Text(9, 7, 46));
  };
  test.terminal.Type("NNN").Then(note).Type("P").Then(note).Type("N");
  test.terminal.Type("Stail\r").Then(note);
  if (c.located) {
    // Edits the tail if it was found; otherwise the X just ends the NOT FOUND wait, so that the N
    // below is read as a command in both cases.
    test.terminal.Type("Dz\r");
  } else {
    test.terminal.Type("X");
  }
  test.terminal.Type("N").Then(note).Press(keys::kEsc);
  ASSERT_EQ(test.Run(Edit).kind, RunResult::kReturned);

  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0], Padded("ALPHA.COM") + "|FIRST FILE" + Blank(30));
  // P from record 1 lands on record 3, not on the tail.
  EXPECT_EQ(shown[1], Padded("GAMMA.TXT") + "|THIRD" + Blank(35));
  if (c.located) {
    // The tail's missing bytes read as zero bytes.
    std::string whole = tail + std::string(59 - tail.size(), '\0');
    // The name is bytes 0 to 11 and the description bytes 14 to 53. With 30 bytes, "TAIL OF THE
    // FILE" just fits at 14 to 29, and 24 zero bytes follow it on the screen.
    EXPECT_EQ(shown[2], whole.substr(0, 12) + "|" + whole.substr(14, 40));
    EXPECT_EQ(shown[3].substr(0, 12), Padded("ALPHA.COM"));
    // The edit completes the tail as record 4; records 1 to 3 stay.
    whole.replace(14, 40, "Z" + Blank(39));
    // The file grows to four whole records, 236 bytes.
    EXPECT_EQ(test.ReadFile(kCatalogFile), CatalogBytes(Three()) + whole);
  } else {
    // After a failed search record 1 is current, so N leads to record 2; from a tail that was
    // found, N wraps to record 1.
    EXPECT_EQ(shown[2].substr(0, 12), Padded("ALPHA.COM"));
    EXPECT_EQ(shown[3].substr(0, 12), Padded("BETA.EXE"));
    EXPECT_EQ(test.ReadFile(kCatalogFile), bytes);
  }
}

// Half a record is 29.5 bytes, and the two shorter tails lie on either side of it. The name
// TAIL.DAT is complete in all three, so the missing match at 29 bytes is not due to missing text.
INSTANTIATE_TEST_SUITE_P(Tails, EditorPartialRecord,
                         ::testing::Values(TailCase{29, false},
                                           TailCase{30, true},
                                           TailCase{58, true}),
                         [](const ::testing::TestParamInfo<TailCase>& param) {
                           return std::to_string(param.param.tail_bytes) +
                                  "Bytes";
                         });

// More records than a 16-bit record number can count.
constexpr int kLargeCount = 40000;

// Five digits with leading zeros, as in R00005.DAT, so a search for a full number cannot match
// inside another name. Numbers above 99999 would make the count of zeros wrap.
std::string LargeName(int i) {
  std::string digits = std::to_string(i);
  return "R" + std::string(5 - digits.size(), '0') + digits + ".DAT";
}

std::vector<CatalogRecord> Large() {
  std::vector<CatalogRecord> records;
  records.reserve(kLargeCount);
  for (int i = 1; i <= kLargeCount; ++i) {
    // The remainder keeps the disk number within 16 bits, while the description holds the full
    // number.
    records.push_back(MakeRecord(LargeName(i), static_cast<int16_t>(i % 500),
                                 "ENTRY " + std::to_string(i)));
  }
  return records;
}

// The note after each step gives the record number expected there. The searches go by name and by
// description, and the last one looks for a record that lies before the current one, so it fails
// and returns to record 1.
TEST(Editor, StepsWrapsAndLocatesPastRecord32767) {
  TestProgram test;
  std::vector<CatalogRecord> records = Large();
  test.WriteCatalog(records);
  std::vector<std::string> shown;
  auto note = [&] { shown.push_back(test.Text(6, 6, 17)); };
  test.terminal.Type("P").Then(note);               // 40000
  test.terminal.Type("N").Then(note);               // 1
  test.terminal.Type("Sr32768\r").Then(note);       // 32768
  test.terminal.Type("N").Then(note);               // 32769
  test.terminal.Type("Sentry 39000\r").Then(note);  // 39000
  test.terminal.Type("P").Then(note);               // 38999
  test.terminal.Type("Vv2\r");
  test.terminal.Type("Sr00005\rX").Then(note);  // not found: 1
  test.terminal.Press(keys::kEsc);
  ASSERT_EQ(test.Run(Edit).kind, RunResult::kReturned);

  std::vector<std::string> expected;
  for (int i : {40000, 1, 32768, 32769, 39000, 38999, 1}) {
    expected.push_back(Padded(LargeName(i)));
  }
  EXPECT_EQ(shown, expected);
  // Record 38999 is index 38998 and starts at byte 2300882, so an offset kept in 16 bits would
  // write elsewhere.
  records[38998].version = FieldText<5>("v2");
  EXPECT_EQ(test.ReadFile(kCatalogFile), CatalogBytes(records));
}

// `bytes_that_fit` is how much of the failing write still reaches the file.
struct FailureCase {
  const char* label;
  int host_errno;
  size_t bytes_that_fit;
  const char* report;  // the first row of the error report
};

class EditorWriteFailure : public ::testing::TestWithParam<FailureCase> {};

// A failing write ends the program through the error report; the records
// around the edited one keep every byte.
TEST_P(EditorWriteFailure, NeverDamagesAnotherRecord) {
  const FailureCase& c = GetParam();
  // InjectFaults gives this pointer its value while `test` is being built, so it can be used from
  // then on.
  FaultInjectionHostFiles* layer = nullptr;
  TestProgram test(InjectFaults(layer));
  test.WriteCatalog(Three());
  // The fault is set once the catalogue is in place, so the set-up cannot run into it.
  layer->FailCall(HostCall::kWrite, 1, c.host_errno, c.bytes_that_fit);
  // The blank is the key for which the error report waits.
  test.terminal.Type("ND").Line("changed").Type(" ");
  RunResult result = test.Run(Edit);
  EXPECT_EQ(result.kind, RunResult::kExited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(test.Text(1, 1, static_cast<int>(std::string(c.report).size())),
            c.report);

  std::vector<CatalogRecord> edited = Three();
  edited[1].description = FieldText<40>("CHANGED");
  std::string expected = CatalogBytes(Three());
  // Record 2 starts at byte 59. Of its 20 bytes that fit, 14 are the unchanged name and disk
  // number and 6 are "CHANGE", so the old "SECOND FILE" becomes "CHANGE FILE". With 0 bytes the
  // file stays as it was.
  expected.replace(59, c.bytes_that_fit,
                   CatalogBytes({edited[1]}).substr(0, c.bytes_that_fit));
  EXPECT_EQ(test.ReadFile(kCatalogFile), expected);
}

// The two error numbers must lead to different reports, and the program exits with status 0 after
// either.
INSTANTIATE_TEST_SUITE_P(
    Faults, EditorWriteFailure,
    ::testing::Values(FailureCase{"DiskFullPartWay", ENOSPC, 20,
                                  "There is no room remaining on the disk."},
                      FailureCase{"DeviceError", EIO, 0,
                                  "You should probably format the diskette."}),
    [](const ::testing::TestParamInfo<FailureCase>& param) {
      return std::string(param.param.label);
    });

}  // namespace
}  // namespace vorplex::testing
