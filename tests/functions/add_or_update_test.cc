/*
 * Drives the add-or-update function, whole or as its purge and scan steps, with scripted answers
 * and simulated drives, then checks the screen, the files, the beeps and the stored values. Each
 * case sets up the files, the drive listings and the answers before the run, because the run
 * consumes them; Then hooks capture what shows in between. In a whole run the purge asks for
 * number and drive and writes the records to keep into a copy, the scan adds the diskette's files
 * to it, and only then does it replace the catalogue. The scan by itself takes number and drive
 * from the program's values and appends to the catalogue.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "functions/add_or_update_disk.h"
#include "support/fault_injection_host_files.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

// These are text-mode attribute bytes: the low four bits are the foreground, the next three the
// background, the top bit blinking. So 0x94 is 0x80 for blinking, 0x10 for a blue background and
// 0x04 for red.
constexpr uint8_t kCyanOnBlue = 0x13;
constexpr uint8_t kBlinkingRedOnBlue = 0x94;
constexpr uint8_t kWhiteOnBlue = 0x17;

// The purge alone; the copy it writes goes with its run.
void Purge(Session& program) {
  // The update lives only as long as this function, so a case that needs the purged result in the
  // catalogue has to run AddOrUpdate instead.
  CatalogUpdate update(program.files(), kMenuUpdateSlots);
  PurgeDiskEntries(program, update);
}
// No question is asked on this path, so cases put the disk number and drive into program.values()
// beforehand or accept the initial ones.
void Scan(Session& program) { ScanDiskette(program); }
void AddOrUpdate(Session& program) { AddOrUpdateDisk(program); }

// Ten records of diskettes 1 to 10, one each.
std::vector<CatalogRecord> TenRecords() {
  std::vector<CatalogRecord> records;
  // Disk i sits at index i - 1, and later cases count on it: index 3 is disk 4, and the first
  // record added by a scan lands at index 10.
  for (int i = 1; i <= 10; ++i) {
    records.push_back(MakeRecord("FILE" + std::to_string(i) + ".TXT",
                                 static_cast<int16_t>(i), "kept", "1.0"));
  }
  return records;
}

// Decodes the add-log from disk in file order, which is the order the entries were written in.
std::vector<AddLogRecord> ReadAddLog(const TestProgram& test) {
  std::string bytes = test.ReadFile(kAddLogFile);
  std::vector<AddLogRecord> log;
  // The bound admits whole records only, so an incomplete one at the end is dropped without
  // notice, and an empty log gives an empty vector.
  for (size_t at = 0; at + kAddLogRecordLength <= bytes.size();
       at += kAddLogRecordLength) {
    std::array<uint8_t, 5> image;
    for (size_t i = 0; i < image.size(); ++i) {
      image[i] = static_cast<uint8_t>(bytes[at + i]);
    }
    log.push_back(AddLogRecord::Decode(image));
  }
  return log;
}

// Joins the names with their padding kept, so a comparison also checks the fixed width: "B.TXT"
// comes out as "B.TXT       |".
std::string Names(const std::vector<CatalogRecord>& records) {
  std::string names;
  for (const CatalogRecord& record : records) {
    names += std::string(record.FileNameText()) + "|";
  }
  return names;
}

// Writes to regular files stop at `bytes` while it exists: a full disk by
// real means. SIGXFSZ is ignored so that the write fails with EFBIG.
class FileSizeLimit {
 public:
  // The limit belongs to the process, not to one file, so keep the object in a narrow scope around
  // the run and write the test's own large files before it.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // The signal must be ignored before the limit drops, since its default action ends the
    // process.
    saved_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit changes. The hard limit stays as it was, which lets the destructor raise
    // the soft one again without privileges.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Undoes the constructor in reverse: the limit goes back first, so at no moment is the low limit
  // in force with the old handler.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, saved_handler_);
  }
  // A copy would restore the same saved state a second time, perhaps while another limit is in
  // force.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t saved_handler_ = SIG_DFL;
};

TEST(PurgeDiskEntries, FirstUseShowsSuggestionOneAndKeepsZero) {
  TestProgram test;
  test.WriteCatalog(TenRecords());
  test.terminal.Line("").Line("A");
  ASSERT_EQ(test.Run(Purge).kind, RunResult::kReturned);
  // With no previous number the area that otherwise names the last disk stays blank.
  EXPECT_EQ(test.Text(4, 40, 76), std::string(37, ' '));
  // The prompt covers the suggestion's sign position; its digit stays.
  EXPECT_EQ(test.Text(4, 5, 20), "DISK NUMBER ? 1 ");
  EXPECT_EQ(test.At(4, 19).attribute, kCyanOnBlue);
  EXPECT_EQ(test.Text(5, 5, 24), "WHICH DRIVE (A,B)? A");
  EXPECT_EQ(test.Text(7, 10, 17), "INDEXING");
  EXPECT_EQ(test.At(7, 10).attribute, kCyanOnBlue);
  // An empty answer does not take up the suggested 1 here; the number stays 0.
  EXPECT_EQ(test.program.values().current_disk_number, 0);
  // The purge stores the bare letter. The colon is there once the scan has run, as the whole-run
  // cases show.
  EXPECT_EQ(test.program.values().selected_drive, "A");
}

TEST(PurgeDiskEntries, NumberRulesAfterAPreviousNumber) {
  struct Case {
    int16_t previous;
    std::string typed;
    int16_t expected;
    std::string last_line;   // row 4 from column 40
    std::string suggestion;  // row 4, columns 19 to 24
  };
  const std::string no_last(25, ' ');
  // With a previous number above zero, an empty answer or 0 takes the suggestion: 12 gives 13.
  // With zero or a negative one, an empty answer gives 0 and no last number is shown. For -5 the
  // suggestion is -5 + 1 = -4, whose sign lies under the prompt, so the screen reads 4. The last
  // row reaches 32767, the highest 16-bit number.
  const std::vector<Case> cases = {
      {0, "", 0, no_last, "1     "},
      {12, "", 13, "LAST DISK NUMBER WAS 12 ", "13    "},
      {12, "0", 13, "LAST DISK NUMBER WAS 12 ", "13    "},
      {12, "7", 7, "LAST DISK NUMBER WAS 12 ", "13    "},
      {12, "-3", -3, "LAST DISK NUMBER WAS 12 ", "13    "},
      {-5, "", 0, no_last, "4     "},
      {-5, "3", 3, no_last, "4     "},
      {32766, "", 32767, "LAST DISK NUMBER WAS 32766 ", "32767 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("previous " + std::to_string(c.previous) + ", typed '" +
                 c.typed + "'");
    TestProgram test;
    test.WriteCatalog(TenRecords());
    test.program.values().current_disk_number = c.previous;
    // The screen as the number question shows it, before the answer.
    std::string shown_last, shown_suggestion;
    // The hook is queued ahead of the answer, so it sees the question before the typed text can
    // overwrite the suggestion.
    test.terminal
        .Then([&] {
          // Columns are inclusive, so a text of n characters from column 40 ends at 39 + n; the 24
          // characters for disk 12 end at column 63.
          shown_last =
              test.Text(4, 40, 39 + static_cast<int>(c.last_line.size()));
          shown_suggestion = test.Text(4, 19, 24);
        })
        .Line(c.typed)
        .Line("A");
    ASSERT_EQ(test.Run(Purge).kind, RunResult::kReturned);
    EXPECT_EQ(shown_last, c.last_line);
    EXPECT_EQ(test.program.values().current_disk_number, c.expected);
    EXPECT_EQ(shown_suggestion, c.suggestion);
  }
}

// 32767 + 1 = 32768 does not fit a 16-bit number, yet it is displayed as the suggestion. Each
// empty answer takes it and is refused with a notice, and the question repeats until a number that
// fits is typed.
TEST(PurgeDiskEntries, SuggestionPastTheLastNumberOverflows) {
  TestProgram test;
  test.WriteCatalog(TenRecords());
  test.program.values().current_disk_number = 32767;
  // Rows 1 to 12 as the third number question shows them.
  std::vector<std::string> rows;
  test.terminal.Line("").Line("").Then([&] {
    // Screen rows count from 1 and the vector from 0, so rows[3] is row 4; likewise substr(39)
    // starts at column 40.
    for (int row = 1; row <= 12; ++row) rows.push_back(test.Row(row));
  });
  test.terminal.Line("5").Line("B");
  ASSERT_EQ(test.Run(Purge).kind, RunResult::kReturned);
  // Stops here if the hook did not run exactly once, before the indexing below reads past the end.
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[3].substr(39, 27), "LAST DISK NUMBER WAS 32767 ");
  EXPECT_EQ(rows[3].substr(4, 20), "DISK NUMBER ? 32768 ");
  // Each empty answer: a skipped row, the notice, the prompt in column 1.
  EXPECT_EQ(rows[4].substr(0, 20), "  \xBA" + std::string(17, ' '));
  EXPECT_EQ(rows[5].substr(0, 9), "Overflow ");
  EXPECT_EQ(rows[6].substr(0, 16), "Redo from start ");
  // One refusal takes four rows, which moves the prompt from row 4 to row 8 and then to row 12.
  EXPECT_EQ(rows[7].substr(0, 15), "DISK NUMBER ?  ");
  EXPECT_EQ(rows[9].substr(0, 9), "Overflow ");
  EXPECT_EQ(rows[10].substr(0, 16), "Redo from start ");
  EXPECT_EQ(rows[11].substr(0, 15), "DISK NUMBER ?  ");
  EXPECT_EQ(test.program.values().current_disk_number, 5);
  EXPECT_EQ(test.program.values().selected_drive, "B");
}

TEST(AddOrUpdateDisk, DriveAnswerChoosesTheDrive) {
  struct Case {
    std::string answer;
    char drive;
  };
  // Only a lone B in either case selects drive B. Every other answer tried here, "B:" and the
  // empty one included, falls back to A.
  const std::vector<Case> cases = {{"A", 'A'}, {"a", 'A'},  {"B", 'B'},
                                   {"b", 'B'}, {"B:", 'A'}, {"C", 'A'},
                                   {"", 'A'}};
  for (const Case& c : cases) {
    SCOPED_TRACE("answer '" + c.answer + "'");
    TestProgram test;
    test.WriteCatalog(TenRecords());
    // The two drives hold different files, so the record added to the catalogue proves which one
    // was read.
    test.drives.listings['A'] = {"ON_A.TXT"};
    test.drives.listings['B'] = {"ON_B.TXT"};
    test.terminal.Line("20").Line(c.answer);
    ASSERT_EQ(test.Run(AddOrUpdate).kind, RunResult::kReturned);
    EXPECT_EQ(test.drives.asked, std::vector<char>{c.drive});
    EXPECT_EQ(test.program.values().selected_drive,
              std::string(1, c.drive) + ":");
    std::vector<CatalogRecord> catalog = test.ReadCatalog();
    // No record has disk 20, so the purge removes nothing and the one new file makes eleven.
    ASSERT_EQ(catalog.size(), 11u);
    EXPECT_EQ(catalog[10].FileNameText(),
              c.drive == 'A' ? "ON_A.TXT    " : "ON_B.TXT    ");
  }
}

TEST(AddOrUpdateDisk, EmptyCatalogueYesFillsIt) {
  for (std::string answer : {"y", "Y"}) {
    SCOPED_TRACE("answer " + answer);
    TestProgram test;
    test.drives.listings['A'] = {"ONE.COM", "TWO"};
    // The third line answers the new-database question, which comes up because no catalogue was
    // written beforehand.
    test.terminal.Line("3").Line("A").Line(answer);
    ASSERT_EQ(test.Run(AddOrUpdate).kind, RunResult::kReturned);
    EXPECT_EQ(test.Text(7, 10, 56),
              "THERE SEEMS TO BE A PROBLEM WITH THE INDEX FILE");
    EXPECT_EQ(test.Text(8, 10, 34), "IS THIS A NEW DATABASE? " + answer);
    // MakeRecord with just a name and a number equals a freshly scanned record, so whole records
    // can be compared.
    EXPECT_EQ(test.ReadCatalog(),
              (std::vector<CatalogRecord>{MakeRecord("ONE.COM", 3),
                                          MakeRecord("TWO", 3)}));
  }
}

TEST(AddOrUpdateDisk, EmptyCatalogueNoShowsErrorScreenAndEnds) {
  for (std::string answer : {"n", "N"}) {
    SCOPED_TRACE("answer " + answer);
    TestProgram test;
    test.drives.listings['A'] = {"ONE.COM"};
    test.terminal.Line("3").Line("A").Line(answer);
    RunResult result = test.Run(AddOrUpdate);
    EXPECT_EQ(result.kind, RunResult::kExited);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(test.Text(10, 39, 43), "ERROR");
    EXPECT_EQ(test.Text(2, 32, 45), " VORPLEX V2.05");
    // The question comes before the scan, so answering no ends the program without the drive being
    // read.
    EXPECT_TRUE(test.drives.asked.empty());
    EXPECT_FALSE(test.program.files().IsOpen(3));
    EXPECT_EQ(test.ReadFile(kCatalogFile), "");
  }
}

// Only a single y or n counts. Whole words and an empty line start the function over from the
// number question, with the number entered before now counting as the previous one.
TEST(AddOrUpdateDisk, EmptyCatalogueOtherAnswerAsksAgain) {
  for (std::string answer : {"yes", "NO", ""}) {
    SCOPED_TRACE("answer '" + answer + "'");
    TestProgram test;
    test.drives.listings['A'] = {"ONE.COM"};
    std::string second_screen;
    test.terminal.Line("4").Line("A").Line(answer);
    test.terminal.Then([&] { second_screen = test.Row(4); })
        .Line("")
        .Line("A")
        .Line("y");
    ASSERT_EQ(test.Run(AddOrUpdate).kind, RunResult::kReturned);
    // The new run offers the number just entered plus one.
    EXPECT_EQ(second_screen.substr(39, 23), "LAST DISK NUMBER WAS 4 ");
    EXPECT_EQ(second_screen.substr(18, 2), "5 ");
    EXPECT_EQ(test.program.values().current_disk_number, 5);
    EXPECT_EQ(test.ReadCatalog(),
              std::vector<CatalogRecord>{MakeRecord("ONE.COM", 5)});
  }
}

TEST(PurgeDiskEntries, CatalogueWithoutTheNumberStaysTheSame) {
  TestProgram test;
  // A trailing partial record must survive untouched too.
  const std::string bytes =
      CatalogBytes(TenRecords()) + std::string("PARTIAL TAIL");
  test.WriteFile(kCatalogFile, bytes);
  test.terminal.Line("77").Line("A");
  ASSERT_EQ(test.Run(Purge).kind, RunResult::kReturned);
  EXPECT_EQ(test.ReadFile(kCatalogFile), bytes);
  EXPECT_EQ(test.Text(7, 10, 17), "INDEXING");
  // The second progress line appears only once a record is to be removed, so with no match the row
  // stays blank.
  EXPECT_EQ(test.Text(8, 10, 17), std::string(8, ' '));
  EXPECT_EQ(test.terminal.beeps(), 0);
  EXPECT_FALSE(test.FileExists(kCompactionFile));
  EXPECT_FALSE(test.program.files().IsOpen(3));
}

TEST(PurgeDiskEntries, RemovesEveryRecordOfTheNumberWithOneBeepEach) {
  struct Case {
    std::string layout;  // one letter a record: 'r' disk 5, 'k' another
    std::string kept;
  };
  // The layouts put the removed record first, in the middle, last, scattered and everywhere.
  // "rkrkrr" becomes R1 K2 R3 K4 R5 R6, which leaves K2 and K4 and gives four beeps.
  const std::vector<Case> cases = {
      {"rkkk", "K2|K3|K4|"}, {"kkrk", "K1|K2|K4|"}, {"kkkr", "K1|K2|K3|"},
      {"rkrkrr", "K2|K4|"},  {"rrrr", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    TestProgram test;
    std::vector<CatalogRecord> records;
    for (size_t i = 0; i < c.layout.size(); ++i) {
      const bool removed = c.layout[i] == 'r';
      records.push_back(MakeRecord(
          std::string(removed ? "R" : "K") + std::to_string(i + 1),
          static_cast<int16_t>(removed ? 5 : 6), "description", "2.1"));
    }
    test.WriteCatalog(records);
    // A leftover copy from an earlier run must be replaced, not appended to; otherwise its record
    // would show up among the kept names.
    test.WriteFile(kCompactionFile, CatalogBytes({MakeRecord("STALE", 9)}));
    // Drive A has no listing here, so the scan adds nothing and the final catalogue is exactly
    // what the purge kept.
    test.terminal.Line("5").Line("A");
    ASSERT_EQ(test.Run(AddOrUpdate).kind, RunResult::kReturned);
    std::vector<CatalogRecord> catalog = test.ReadCatalog();
    std::string kept;
    for (const CatalogRecord& record : catalog) {
      kept += std::string(record.FileNameText().substr(0, 2)) + "|";
    }
    EXPECT_EQ(kept, c.kept);
    for (const CatalogRecord& record : catalog) {
      EXPECT_EQ(record.DescriptionText().substr(0, 11), "description");
      EXPECT_EQ(record.VersionText(), "2.1  ");
    }
    EXPECT_EQ(
        test.terminal.beeps(),
        static_cast<int>(std::count(c.layout.begin(), c.layout.end(), 'r')));
    EXPECT_EQ(test.Text(8, 10, 17), "UPDATING");
    EXPECT_FALSE(test.FileExists(kCompactionFile));
    EXPECT_FALSE(test.program.files().IsOpen(3));
    EXPECT_FALSE(test.program.files().IsOpen(4));
  }
}

TEST(PurgeDiskEntries, NamesBeginningWithTheMarkerAreRemoved) {
  TestProgram test;
  // The marked names belong to disks 8 and 9, not to the disk being purged, and still go. With
  // GONE on disk 5 that makes three removals and three beeps.
  test.WriteCatalog({MakeRecord("XXXXXXXX.TXT", 8), MakeRecord("KEEP.ME", 8),
                     MakeRecord("GONE", 5), MakeRecord("XXXXXXXXX", 9)});
  test.terminal.Line("5").Line("A");
  ASSERT_EQ(test.Run(AddOrUpdate).kind, RunResult::kReturned);
  EXPECT_EQ(test.ReadCatalog(),
            std::vector<CatalogRecord>{MakeRecord("KEEP.ME", 8)});
  EXPECT_EQ(test.terminal.beeps(), 3);
}

TEST(PurgeDiskEntries, LargeCatalogueKeepsEveryOtherRecordInOrder) {
  TestProgram test;
  std::vector<CatalogRecord> records;
  std::vector<CatalogRecord> expected;
  for (int i = 0; i < 10000; ++i) {
    // Multiples of 3 from 0 to 9999 number 3,334, the beep count expected below. The others get
    // disks 10 to 16, so none of them can match 5.
    const bool removed = i % 3 == 0;
    records.push_back(
        MakeRecord("F" + std::to_string(i),
                   static_cast<int16_t>(removed ? 5 : 10 + i % 7)));
    if (!removed) expected.push_back(records.back());
  }
  test.WriteCatalog(records);
  test.terminal.Line("5").Line("A");
  ASSERT_EQ(test.Run(AddOrUpdate).kind, RunResult::kReturned);
  EXPECT_TRUE(test.ReadCatalog() == expected);
  EXPECT_EQ(test.terminal.beeps(), 3334);
}

// The kept records reach the copy in a few large writes, not one each, and
// the new ones after them.
TEST(AddOrUpdateDisk, WritesTheCopyInBlocks) {
  FaultInjectionHostFiles* layer = nullptr;
  TestProgram test(InjectFaults(layer));
  std::vector<CatalogRecord> records;
  std::vector<CatalogRecord> kept;
  for (int i = 0; i < 10000; ++i) {
    records.push_back(MakeRecord("F" + std::to_string(i),
                                 static_cast<int16_t>(i % 3 == 0 ? 5 : 6)));
    if (i % 3 != 0) kept.push_back(records.back());
  }
  test.WriteCatalog(records);
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) names.push_back("N" + std::to_string(i));
  test.drives.listings['A'] = names;
  test.terminal.Line("5").Line("A");
  // Taken right before the run so that the difference covers the run's own writes only.
  const int writes_before = layer->calls(HostCall::kWrite);
  ASSERT_EQ(test.Run(AddOrUpdate).kind, RunResult::kReturned);
  // New records follow all the kept ones, even though the old records of disk 5 were spread
  // through the catalogue.
  for (const std::string& name : names) kept.push_back(MakeRecord(name, 5));
  EXPECT_EQ(test.ReadFile(kCatalogFile), CatalogBytes(kept));
  // 6,666 records of 59 bytes: two blocks; the new records, their add-log
  // entries and the flag: one write each.
  EXPECT_LE(layer->calls(HostCall::kWrite) - writes_before, 5);
}

TEST(PurgeDiskEntries, FullDiskDuringCompactionLeavesTheCatalogueAsItWas) {
  TestProgram test;
  std::vector<CatalogRecord> records = TenRecords();
  // Grows the catalogue to 40 records, so the copy without disk 55 needs 39 records of 59 bytes,
  // 2,301 in all, far above the limit set below.
  records.resize(40, MakeRecord("MORE.DAT", 30));
  records[1] = MakeRecord("REMOVE.ME", 55);
  test.WriteCatalog(records);
  test.terminal.Line("55").Line("A").Type(" ");
  RunResult result;
  {
    // Must come after the catalogue is written, because its 2,360 bytes would not fit under a
    // limit of 600 either.
    FileSizeLimit limit(10 * kCatalogRecordLength + 10);
    result = test.Run(AddOrUpdate);
  }
  EXPECT_EQ(result.kind, RunResult::kExited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(test.Text(1, 1, 39), "There is no room remaining on the disk.");
  EXPECT_EQ(test.ReadCatalog(), records);
  EXPECT_FALSE(test.FileExists(kCompactionFile));
}

// A disk that fills up at the first new record, given up at the retry
// prompt: the old records of the disk stay, the partial copy goes.
TEST(AddOrUpdateDisk, AReScanWhoseFirstRecordFindsNoRoomLeavesTheCatalogue) {
  struct Case {
    const char* name;
    int16_t disk;  // 5 is held, 77 is new
    int kept;      // the records of the copy before the new ones
  };
  for (const Case c : {Case{"re-scan", 5, 10}, Case{"new number", 77, 11}}) {
    SCOPED_TRACE(c.name);
    TestProgram test;
    std::vector<CatalogRecord> records = TenRecords();
    // Carries a description and version that a scan could not recreate, so losing the old entry
    // would be a real loss to the user.
    records.push_back(MakeRecord("MINE.DOC", 5, "my own words", "3.1"));
    test.WriteCatalog(records);
    const std::string before = test.ReadFile(kCatalogFile);
    test.drives.listings['A'] = {"NEW.TXT", "NEWER.TXT"};
    std::string message;
    test.terminal.Line(std::to_string(c.disk)).Line("A");
    test.terminal.Then([&] { message = test.Text(12, 20, 58); })
        .Type("R")
        .Press(keys::kEsc);
    RunResult result;
    {
      // The copy's kept records fit, and no new one.
      FileSizeLimit limit(static_cast<rlim_t>(c.kept * kCatalogRecordLength) +
                          10);
      result = test.Run(AddOrUpdate);
    }
    EXPECT_EQ(result.kind, RunResult::kReturned);
    EXPECT_EQ(message, "There is no room remaining on the disk.");
    EXPECT_EQ(test.ReadFile(kCatalogFile), before);
    EXPECT_FALSE(test.FileExists(kCompactionFile));
    // Neither the flag nor the add-log may speak of records that did not reach the catalogue.
    EXPECT_FALSE(test.FileExists(kResortFlagFile));
    EXPECT_EQ(test.ReadFile(kAddLogFile), "");
  }
}

// A re-scan of a catalogue that may only be read does not put a copy in
// its place either: the refusal is reported, and the catalogue keeps its
// bytes.
TEST(AddOrUpdateDisk, ACatalogueThatMayOnlyBeReadStaysAsItWas) {
  FaultInjectionHostFiles* layer = nullptr;
  TestProgram test(InjectFaults(layer));
  const std::vector<CatalogRecord> records = TenRecords();
  test.WriteCatalog(records);
  test.drives.listings['A'] = {"NEW.TXT"};
  // Set after the catalogue is written, so that the fault is met by the run and not by the setup.
  layer->FailCall(HostCall::kOpen, 1, EACCES);  // the purge's catalogue
  test.terminal.Line("5").Line("A").Press(keys::kEsc);
  EXPECT_EQ(test.Run(AddOrUpdate).kind, RunResult::kExited);
  // The host's EACCES reaches the program as its own error number 75.
  EXPECT_EQ(test.program.values().last_error_number, 75);
  EXPECT_EQ(test.ReadCatalog(), records);
  EXPECT_FALSE(test.FileExists(kCompactionFile));
}

TEST(AddOrUpdateDisk, AReScanEndedBeforeItAddsLeavesTheCatalogueAsItWas) {
  struct Case {
    const char* way_out;
    std::vector<int> drive_errors;
    bool add_log_is_a_folder;
    RunResult::Kind ends;
  };
  const std::vector<Case> cases = {
      {"Esc at the retry prompt", {71}, false, RunResult::kReturned},
      {"a medium of a geometry not supported", {72}, false, RunResult::kExited},
      {"an add-log that cannot be opened", {}, true, RunResult::kExited},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way_out);
    TestProgram test;
    std::vector<CatalogRecord> records = TenRecords();
    records.push_back(MakeRecord("MINE.DOC", 5, "my own words", "3.1"));
    test.WriteCatalog(records);
    const std::string before = test.ReadFile(kCatalogFile);
    test.drives.errors = c.drive_errors;
    test.drives.listings['A'] = {"NEW.TXT"};
    if (c.add_log_is_a_folder) {
      // A folder under the add-log's name makes opening it as a file fail without any injected
      // fault.
      std::filesystem::create_directory(test.folder.PathOf(kAddLogFile));
    }
    test.terminal.Line("5").Line("A");
    // Only the retry prompt waits for a key; the other two endings leave the program by
    // themselves.
    if (c.ends == RunResult::kReturned) test.terminal.Press(keys::kEsc);
    RunResult result = test.Run(AddOrUpdate);
    EXPECT_EQ(result.kind, c.ends);
    EXPECT_EQ(test.terminal.beeps(), 2);  // the two records left out
    EXPECT_EQ(test.Text(8, 10, 17), "UPDATING");
    EXPECT_EQ(test.ReadFile(kCatalogFile), before);
    EXPECT_FALSE(test.FileExists(kCompactionFile));
    EXPECT_FALSE(test.FileExists(kResortFlagFile));
  }
}

// While the scan waits on the drive, the catalogue is the old one and the
// copy holds the records kept; given up, the copy goes.
TEST(AddOrUpdateDisk, TheCatalogueStaysUntilTheCopyIsWhole) {
  TestProgram test;
  std::vector<CatalogRecord> records = TenRecords();
  test.WriteCatalog(records);
  // One drive error makes the scan stop at the retry prompt, after the purge has finished but
  // before anything is added.
  test.drives.errors = {71};
  test.drives.listings['A'] = {"NEW.TXT"};
  std::string catalog_waiting, copy_waiting;
  test.terminal.Line("4").Line("A").Then([&] {
    catalog_waiting = test.ReadFile(kCatalogFile);
    copy_waiting = test.ReadFile(kCompactionFile);
  });
  test.terminal.Press(keys::kEsc);
  ASSERT_EQ(test.Run(AddOrUpdate).kind, RunResult::kReturned);
  EXPECT_EQ(catalog_waiting, CatalogBytes(records));
  EXPECT_EQ(test.ReadCatalog(), records);
  // Has to follow the checks against the untouched list. Index 3 is disk 4, the only record the
  // copy leaves out.
  records.erase(records.begin() + 3);
  EXPECT_EQ(copy_waiting, CatalogBytes(records));
  EXPECT_FALSE(test.FileExists(kCompactionFile));
  EXPECT_FALSE(test.FileExists(kResortFlagFile));
}

TEST(ScanDiskette, AddsRecordsAndAddLogEntriesAfterTheCatalogue) {
  TestProgram test;
  test.WriteCatalog(TenRecords());
  test.drives.listings['A'] = {"ALPHA.EXE", "B.TXT", "GAMMADOC"};
  test.program.values().current_disk_number = 42;
  test.program.values().selected_drive = "a";
  ASSERT_EQ(test.Run(Scan).kind, RunResult::kReturned);

  std::vector<CatalogRecord> catalog = test.ReadCatalog();
  ASSERT_EQ(catalog.size(), 13u);
  EXPECT_EQ(Names({catalog[10], catalog[11], catalog[12]}),
            "ALPHA.EXE   |B.TXT       |GAMMADOC    |");
  for (int i = 10; i < 13; ++i) {
    EXPECT_EQ(catalog[i].disk_number, 42);
    EXPECT_EQ(catalog[i].DescriptionText(),
              "<NO DESCRIP>                            ");
    // A scanned record has five zero bytes for its version, while name and description are padded
    // with spaces.
    EXPECT_EQ(catalog[i].VersionText(), std::string(5, '\0'));
  }
  std::vector<AddLogRecord> log = ReadAddLog(test);
  ASSERT_EQ(log.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(log[i].marker, 'A');
    EXPECT_EQ(log[i].disk_number, 42);
    // Record numbers count from 1 across the whole catalogue, so the first one after ten existing
    // records is 11.
    EXPECT_EQ(log[i].record_number, 11 + i);
  }
  EXPECT_EQ(test.Text(6, 30, 53), "ADDING FILE GAMMADOC    ");
  EXPECT_EQ(test.ReadFile(kResortFlagFile), "NEW         ");
  EXPECT_EQ(test.program.values().selected_drive, "A:");
  EXPECT_FALSE(test.program.files().IsOpen(1));
  EXPECT_FALSE(test.program.traps().drive_armed());
}

TEST(ScanDiskette, EmptyDisketteStillSetsTheFlag) {
  TestProgram test;
  test.WriteCatalog(TenRecords());
  // The old content shows that the flag file is rewritten in full, even when no file was found.
  test.WriteFile(kResortFlagFile, "OLD");
  ASSERT_EQ(test.Run(Scan).kind, RunResult::kReturned);
  EXPECT_EQ(test.ReadFile(kResortFlagFile), "NEW         ");
  EXPECT_EQ(test.ReadCatalog(), TenRecords());
  EXPECT_EQ(test.ReadFile(kAddLogFile), "");
  EXPECT_EQ(test.Text(6, 30, 41), std::string(12, ' '));
}

TEST(ScanDiskette, AddLogKeepsTheLow16BitsOfTheRecordNumber) {
  TestProgram test;
  test.WriteCatalog(std::vector<CatalogRecord>(70000, MakeRecord("OLD", 1)));
  test.drives.listings['A'] = {"NEW.TXT"};
  ASSERT_EQ(test.Run(Scan).kind, RunResult::kReturned);
  std::vector<AddLogRecord> log = ReadAddLog(test);
  ASSERT_EQ(log.size(), 1u);
  // 70001 needs more than 16 bits; what remains is 70001 - 65536 = 4465.
  EXPECT_EQ(log[0].record_number, 70001 - 65536);
}

TEST(ScanDiskette, PartialTrailingRecordIsPaddedBeforeTheNewOne) {
  TestProgram test;
  const std::string tail(20, 'T');
  test.WriteFile(kCatalogFile, CatalogBytes(TenRecords()) + tail);
  test.drives.listings['A'] = {"NEW.TXT"};
  ASSERT_EQ(test.Run(Scan).kind, RunResult::kReturned);
  const std::string bytes = test.ReadFile(kCatalogFile);
  // The 20-byte tail is filled up with 39 zero bytes and counts as record 11, so the new record is
  // the twelfth and starts on a record boundary.
  ASSERT_EQ(bytes.size(), 12u * kCatalogRecordLength);
  EXPECT_EQ(bytes.substr(10 * kCatalogRecordLength, kCatalogRecordLength),
            tail + std::string(kCatalogRecordLength - tail.size(), '\0'));
  // The disk number is 0 because a lone scan uses the stored value, which nothing has set.
  EXPECT_EQ(test.ReadCatalog()[11], MakeRecord("NEW.TXT", 0));
  std::vector<AddLogRecord> log = ReadAddLog(test);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].record_number, 12);
}

TEST(ScanDiskette, DriveNotReadyRetriesOnceTheDisketteIsIn) {
  TestProgram test;
  test.WriteCatalog(TenRecords());
  test.drives.errors = {71};
  test.drives.listings['A'] = {"LATE.TXT"};
  std::string message, prompt;
  uint8_t message_colour = 0, prompt_colour = 0;
  test.terminal
      .Then([&] {
        message = test.Text(12, 20, 60);
        message_colour = test.At(12, 20).attribute;
        prompt = test.Text(14, 25, 48);
        prompt_colour = test.At(14, 25).attribute;
      })
      .Type("xR");
  ASSERT_EQ(test.Run(Scan).kind, RunResult::kReturned);
  EXPECT_EQ(message, "The drive was not ready. Check the drive!");
  EXPECT_EQ(message_colour, kBlinkingRedOnBlue);
  EXPECT_EQ(prompt, "<ESC> TO QUIT OR <R>ETRY");
  EXPECT_EQ(prompt_colour, kWhiteOnBlue);
  EXPECT_EQ(test.drives.asked, (std::vector<char>{'A', 'A'}));
  EXPECT_EQ(test.Text(12, 20, 60), std::string(41, ' '));
  EXPECT_EQ(test.ReadCatalog().size(), 11u);
  EXPECT_EQ(test.ReadFile(kResortFlagFile), "NEW         ");
}

TEST(ScanDiskette, EscAtTheDrivePromptWritesNothing) {
  // All three drive errors lead to the same prompt, and Esc there must leave no flag, no open file
  // and no armed drive trap.
  for (int error : {71, 68, 57}) {
    SCOPED_TRACE(error);
    TestProgram test;
    test.WriteCatalog(TenRecords());
    test.drives.errors = {error};
    test.drives.listings['A'] = {"NEVER.TXT"};
    test.terminal.Press(keys::kEsc);
    ASSERT_EQ(test.Run(Scan).kind, RunResult::kReturned);
    EXPECT_EQ(test.ReadCatalog(), TenRecords());
    EXPECT_FALSE(test.FileExists(kResortFlagFile));
    EXPECT_FALSE(test.program.files().IsOpen(1));
    EXPECT_FALSE(test.program.files().IsOpen(2));
    EXPECT_FALSE(test.program.traps().drive_armed());
  }
}

TEST(ScanDiskette, FullDiskRepeatsItsMessageUntilEsc) {
  TestProgram test;
  test.WriteCatalog(TenRecords());
  test.drives.listings['A'] = {"ONE.TXT", "TWO.TXT"};
  std::string first, second;
  test.terminal.Then([&] { first = test.Text(12, 20, 58); })
      .Type("R")
      .Then([&] { second = test.Text(12, 20, 58); })
      .Press(keys::kEsc);
  RunResult result;
  {
    // The catalogue already fills 590 of the 600 bytes allowed, so a further record of 59 cannot
    // fit however often R is pressed.
    FileSizeLimit limit(10 * kCatalogRecordLength + 10);
    result = test.Run(Scan);
  }
  EXPECT_EQ(result.kind, RunResult::kReturned);
  EXPECT_EQ(first, "There is no room remaining on the disk.");
  EXPECT_EQ(second, first);
  EXPECT_FALSE(test.FileExists(kResortFlagFile));
  EXPECT_EQ(test.ReadFile(kAddLogFile), "");
  EXPECT_FALSE(test.program.files().IsOpen(1));
}

TEST(AddOrUpdateDisk, ScanningAgainReplacesTheDisketteEntries) {
  TestProgram test;
  test.WriteCatalog(TenRecords());
  test.drives.listings['A'] = {"OLD1.TXT", "OLD2.TXT"};
  std::string second_question;
  test.terminal.Line("2").Line("12").Line("A");
  // Menu choice 2 starts the function again in the same session. The hook swaps the listing
  // between the two scans, as if the diskette's contents had changed.
  test.terminal.Line("2")
      .Then([&] {
        second_question = test.Row(4);
        test.drives.listings['A'] = {"NEW.TXT"};
      })
      .Line("12")
      .Line("A")
      .Line("6");
  RunResult result = test.RunMenu();
  EXPECT_EQ(result.kind, RunResult::kExited);
  EXPECT_EQ(second_question.substr(39, 24), "LAST DISK NUMBER WAS 12 ");
  std::vector<CatalogRecord> expected = TenRecords();
  expected.push_back(MakeRecord("NEW.TXT", 12));
  EXPECT_EQ(test.ReadCatalog(), expected);
  // The second pass removes the two records that the first one added for disk 12.
  EXPECT_EQ(test.terminal.beeps(), 2);
  // The add-log is not purged with the catalogue: two entries from the first scan and one from the
  // second remain.
  EXPECT_EQ(ReadAddLog(test).size(), 3u);
}

}  // namespace
}  // namespace vorplex::testing
