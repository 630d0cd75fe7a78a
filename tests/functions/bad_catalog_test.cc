// Every catalogue function over damaged data files: each ends normally or
// through its trap, and no whole record of the catalogue is lost.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/records.h"
#include "functions/add_or_update_disk.h"
#include "functions/duplicate_finder.h"
#include "functions/record_editor.h"
#include "functions/search_catalog.h"
#include "printouts/listing_printout.h"
#include "support/fault_injection_host_files.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

// The disk that the add-or-update run scans; some damaged files hold it.
constexpr int16_t kScannedDisk = 7;

std::string Image(const std::string& name, int16_t disk,
                  const std::string& description = "SOME TEXT") {
  return CatalogBytes({MakeRecord(name, disk, description)});
}

// A record of the twelve bytes `name12`, the disk number and 45 `fill`
// bytes. A literal holding a zero byte needs its length given.
std::string Raw(std::string_view name12, int16_t disk, char fill) {
  // Another length would move the disk number away from bytes 12 and 13, where DiskOf reads it.
  EXPECT_EQ(name12.size(), 12u) << "a name of other than twelve bytes";
  std::string bytes(name12);
  // Low byte first: disk 7 is stored as 07 00 and -1 as FF FF. The cast to uint16_t comes before
  // the shift so that a negative number gives its plain upper eight bits.
  bytes += static_cast<char>(static_cast<uint16_t>(disk) & 0xFF);
  bytes += static_cast<char>(static_cast<uint16_t>(disk) >> 8);
  bytes += std::string(45, fill);
  return bytes;
}

// The whole 59-byte records of a file, a trailing partial one left out.
std::vector<std::string> WholeRecords(const std::string& bytes) {
  std::vector<std::string> records;
  // The end of a record is tested, not its start, so that substr cannot hand back a short piece.
  // With 207 bytes the loop takes offsets 0, 59 and 118 and stops at 177, because 236 is past the
  // end; 58 bytes give no record.
  for (size_t at = 0; at + kCatalogRecordLength <= bytes.size();
       at += kCatalogRecordLength) {
    records.push_back(bytes.substr(at, kCatalogRecordLength));
  }
  return records;
}

// Needs at least 14 bytes. Both bytes go through uint8_t, because a signed char would widen with
// its sign and fill the upper half: bytes F9 00 must give 249, not -7. Bytes 00 80 come back as
// -32768.
int16_t DiskOf(const std::string& record) {
  return static_cast<int16_t>(static_cast<uint8_t>(record[12]) |
                              static_cast<uint8_t>(record[13]) << 8);
}

// Whether `part` stands in `whole` in the same order, others between.
bool IsSubsequence(const std::vector<std::string>& part,
                   const std::vector<std::string>& whole) {
  // Takes the earliest match for each record and steps past it, so one record of `whole` cannot
  // answer for two equal ones of `part`: {A, A} is found in {A, B, A} but not in {A, B}. An empty
  // `part` gives true.
  auto at = whole.begin();
  for (const std::string& record : part) {
    at = std::find(at, whole.end(), record);
    if (at == whole.end()) return false;
    ++at;
  }
  return true;
}

struct DamagedFile {
  const char* name;
  std::string catalog;
};

// Files too short for one record, a cut tail, and whole records with odd names or disk numbers.
// Several hold a record of the scanned disk, so that the purge has work to do among them. The
// control-byte literal is cut before B, C and D because a hex escape would take these letters as
// further digits.
std::vector<DamagedFile> DamagedFiles() {
  return {
      {"Empty", ""},
      {"OneByte", "\x01"},
      {"OneByteShortOfARecord", std::string(58, 'A')},
      {"PartialTail", Image("GOOD.TXT", 1) + Image("GONE.TXT", kScannedDisk) +
                          Image("KEPT.DOC", 2) + std::string(30, 'Q')},
      {"ZeroBytes", std::string(5 * kCatalogRecordLength, '\0')},
      {"BlankNames", Image("", 1) + Image("", kScannedDisk) + Image("", 3)},
      {"HighBytes", Raw(std::string(12, '\xFF'), 1, '\xB0') +
                        Raw("\x80\x81\x82\xE5\xFE.\xDB\xDB\xDB   ", 2, '\xFF')},
      {"ControlBytes",
       Raw(std::string_view("\x07\x0C\x0D\x0A\x09\x0B\x1C\x1D\x1E\x1F\x00\x1B",
                            12),
           1, '\x0C') +
           Raw("A\x0D"
               "B\x0A"
               "C\x07"
               "D\x0C    ",
               kScannedDisk, '\x0D')},
      {"ExtremeDisks", Image("LOW.TXT", -32768) + Image("HIGH.TXT", 32767) +
                           Image("MINUS.TXT", -1) + Image("ZERO.TXT", 0)},
      {"LeftoverMarks", Image("XXXXXXXX.XXX", 3) + Image("A.TXT", 3) +
                            Image("XXXXXXXXYZ", kScannedDisk)},
  };
}

// A catalogue function with the keys that take it through to its end: those
// it reads before it opens the catalogue, then those it reads after that
// over `catalog`.
struct Function {
  const char* name;
  // Both parts add to the scripted input ahead of the run, in the order in which the keys are
  // read. They are apart so that a test can put the key for an error report in place of the
  // second.
  std::function<void(TestProgram&)> before_open;
  std::function<void(TestProgram&, const std::string& catalog)> after_open;
  std::function<void(Session&)> routine;
  bool pending_sort = false;
  bool writes = false;  // changes a data file once it has read the catalogue
};

void PurgeThenScan(Session& program) { AddOrUpdateDisk(program); }

std::vector<Function> Functions() {
  auto nothing = [](TestProgram&) {};
  return {
      {"Search", [](TestProgram& test) { test.terminal.Line("A"); },
       [](TestProgram& test, const std::string&) { test.terminal.Type(" "); },
       SearchCatalog},
      {"Editor", nothing,
       [](TestProgram& test, const std::string&) {
         test.terminal.Type("NNPPP").Press(keys::kEsc);
       },
       RecordEditor},
      {"DuplicatesSorted", [](TestProgram& test) { test.terminal.Line("N"); },
       [](TestProgram& test, const std::string&) { test.terminal.Type("k"); },
       DuplicateFinder},
      {"DuplicatesPendingSort",
       [](TestProgram& test) { test.terminal.Line("N"); },
       [](TestProgram& test, const std::string&) { test.terminal.Type("k"); },
       DuplicateFinder, true, true},
      {"Listing", nothing, [](TestProgram&, const std::string&) {},
       ListingPrintout},
      {"AddOrUpdate",
       [](TestProgram& test) {
         // One file on the drive gives the scan one record to append. The typed 7 has to stay
         // equal to kScannedDisk, from which the tests work out the records that go and the one
         // that comes.
         test.drives.listings['A'] = {"NEW.TXT"};
         test.terminal.Line("7").Line("A");
       },
       [](TestProgram& test, const std::string& catalog) {
         // A catalogue without a whole record is taken for a new one.
         if (catalog.size() < kCatalogRecordLength) test.terminal.Line("Y");
       },
       PurgeThenScan, false, true},
  };
}

void ExpectNothingOpen(TestProgram& test) {
  for (int number = 1; number <= 8; ++number) {
    EXPECT_FALSE(test.program.files().IsOpen(number)) << "file " << number;
  }
}

// Each pair of file and function gets a fresh TestProgram, so nothing carries over. What must hold
// afterwards depends on the function: the sort keeps the same records in another order,
// add-or-update drops one disk and appends, and the others leave the file byte for byte.
TEST(BadCatalog, EveryFunctionKeepsEveryWholeRecordOfADamagedFile) {
  for (const DamagedFile& file : DamagedFiles()) {
    for (const Function& function : Functions()) {
      SCOPED_TRACE(std::string(file.name) + " / " + function.name);
      TestProgram test;
      test.WriteFile(kCatalogFile, file.catalog);
      if (function.pending_sort) test.WriteFile(kResortFlagFile, "NEW");
      function.before_open(test);
      function.after_open(test, file.catalog);

      RunResult result = test.Run(function.routine);
      EXPECT_EQ(result.kind, RunResult::kReturned);
      ExpectNothingOpen(test);

      const std::string after = test.ReadFile(kCatalogFile);
      std::vector<std::string> before = WholeRecords(file.catalog);
      if (function.pending_sort) {
        // Sorting both lists as plain bytes compares them as bags of records: a lost, doubled or
        // altered one shows, while the order the finder chose is not checked here. A trailing
        // partial record is not carried over, hence the length check.
        std::vector<std::string> sorted = WholeRecords(after);
        EXPECT_EQ(after.size() % kCatalogRecordLength, 0u);
        std::sort(before.begin(), before.end());
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, before);
        EXPECT_FALSE(test.FileExists(kResortFlagFile));
      } else if (std::string(function.name) == "AddOrUpdate") {
        std::vector<std::string> kept;
        for (const std::string& record : before) {
          if (DiskOf(record) != kScannedDisk) kept.push_back(record);
        }
        // Records marked for removal by an earlier run go at the next
        // compaction, which this run makes only when it marks something.
        bool compacted = kept.size() != before.size();
        // LeftoverMarks goes through both steps: XXXXXXXXYZ on disk 7 goes, leaving two of three
        // records, so a compaction is expected and XXXXXXXX.XXX on disk 3 goes as well; only A.TXT
        // is left. Without a record of disk 7 the marked ones would still be expected.
        if (compacted) {
          std::erase_if(kept, [](const std::string& record) {
            return record.starts_with("XXXXXXXX");
          });
        }
        std::vector<std::string> records = WholeRecords(after);
        EXPECT_EQ(after.size() % kCatalogRecordLength, 0u);
        EXPECT_TRUE(IsSubsequence(kept, records));
        // Fatal, as back() below must not be called on an empty vector.
        ASSERT_FALSE(records.empty());
        // The first 54 bytes are expected as MakeRecord builds them; the last five have to be zero
        // bytes after a scan, 54 + 5 being the full 59.
        EXPECT_EQ(records.back(),
                  Image("NEW.TXT", kScannedDisk, kNoDescription).substr(0, 54) +
                      std::string(5, '\0'));
        for (const std::string& record : records) {
          if (record != records.back()) {
            EXPECT_NE(DiskOf(record), kScannedDisk);
          }
        }
      } else {
        EXPECT_EQ(after, file.catalog) << "a reader changed the catalogue";
      }
    }
  }
}

// The first three bytes decide: NEWS and a flag of 5,003 bytes sort, while two bytes, lower case
// or NEW behind three zero bytes do not. A sort also removes the flag file; without one it stays.
TEST(BadCatalog, AnyFlagFileSortsExactlyWhenItBeginsWithNew) {
  struct FlagCase {
    std::string bytes;
    bool sorts;
  };
  const std::vector<FlagCase> cases = {
      {"", false},
      {"NE", false},
      {"new         ", false},
      {std::string(12, '\xFF'), false},
      {std::string(12, '\0'), false},
      {"NEW", true},
      {"NEWS", true},
      {"NEW" + std::string(5000, '\xAA'), true},
      {std::string(3, '\0') + "NEW", false},
  };
  const std::string unsorted = Image("ZED.TXT", 1) + Image("ALPHA.TXT", 2);
  const std::string sorted = Image("ALPHA.TXT", 2) + Image("ZED.TXT", 1);
  for (const FlagCase& c : cases) {
    SCOPED_TRACE("flag of " + std::to_string(c.bytes.size()) +
                 " bytes: " + c.bytes.substr(0, 12));
    TestProgram test;
    test.WriteFile(kCatalogFile, unsorted);
    test.WriteFile(kResortFlagFile, c.bytes);
    test.terminal.Line("N").Type("k");
    EXPECT_EQ(test.Run(DuplicateFinder).kind, RunResult::kReturned);
    EXPECT_EQ(test.ReadFile(kCatalogFile), c.sorts ? sorted : unsorted);
    EXPECT_EQ(test.FileExists(kResortFlagFile), !c.sorts);
    ExpectNothingOpen(test);
  }
}

// How the catalogue cannot be used at all.
enum class Unusable { kDirectory, kFifo, kOpenRefused, kReadFails };

struct UnusableCase {
  const char* name;
  Unusable how;
  const char* message;  // the report's first row
  int error;
};

// Here a function has to end through the trap, with status 0, a report on the screen and no file
// open. The after_open keys are left out: the run stops at the catalogue, so the next key it reads
// is the one that leaves the report.
TEST(BadCatalog, AnUnusableCatalogueIsReportedThroughTheProgramTrap) {
  const std::vector<UnusableCase> cases = {
      {"Directory", Unusable::kDirectory,
       "An unexpected FATAL error has occurred.", 75},
      {"Fifo", Unusable::kFifo, "An unexpected FATAL error has occurred.", 75},
      {"OpenRefused", Unusable::kOpenRefused,
       "An unexpected FATAL error has occurred.", 75},
      {"ReadFails", Unusable::kReadFails,
       "You should probably format the diskette.", 57},
  };
  const std::string catalog = Image("ONE.TXT", 1) + Image("TWO.TXT", 2);
  for (const UnusableCase& c : cases) {
    for (const Function& function : Functions()) {
      SCOPED_TRACE(std::string(c.name) + " / " + function.name);
      // InjectFaults points this at the layer under the program's file calls, so that faults can
      // be set once the TestProgram exists.
      FaultInjectionHostFiles* layer = nullptr;
      TestProgram test(InjectFaults(layer));
      std::string path = test.folder.PathOf(kCatalogFile);
      switch (c.how) {
        case Unusable::kDirectory:
          std::filesystem::create_directory(path);
          break;
        case Unusable::kFifo:
          // A plain open of a FIFO waits for someone at its other end, and nobody comes here, so a
          // program that tried it would hang the test.
          ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
          break;
        case Unusable::kOpenRefused:
          test.WriteFile(kCatalogFile, catalog);
          // Neither for writing nor for reading.
          layer->FailCall(HostCall::kOpen, 1, EACCES);
          // Refusing writes alone would not do: functions that only read still work then, as the
          // read-only test below shows.
          layer->FailCall(HostCall::kOpenForReading, 1, EACCES);
          break;
        case Unusable::kReadFails:
          test.WriteFile(kCatalogFile, catalog);
          layer->FailCall(HostCall::kRead, 1, EIO);
          break;
      }
      if (function.pending_sort) test.WriteFile(kResortFlagFile, "NEW");
      function.before_open(test);
      test.terminal.Type("z");  // for the report's key

      RunResult result = test.Run(function.routine);
      // Neither record is on disk 7, so add-or-update has nothing to compact and can end without a
      // read. The check below holds the exception to that function; another one that returns here
      // fails the test.
      if (c.how == Unusable::kReadFails &&
          result.kind == RunResult::kReturned) {
        // A function that reads nothing of this catalogue (the purge only
        // counts, the scan only appends) is not reached by the fault.
        EXPECT_EQ(std::string(function.name), "AddOrUpdate");
        continue;
      }
      EXPECT_EQ(result.kind, RunResult::kExited);
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(test.Row(1).substr(0, std::string(c.message).size()),
                c.message);
      EXPECT_NE(test.Row(3).find("was error # " + std::to_string(c.error)),
                std::string::npos)
          << test.Row(3);
      EXPECT_EQ(test.program.values().last_error_number, c.error);
      ExpectNothingOpen(test);
      if (c.how == Unusable::kOpenRefused || c.how == Unusable::kReadFails) {
        EXPECT_EQ(test.ReadFile(kCatalogFile), catalog);
      } else {
        EXPECT_FALSE(std::filesystem::is_regular_file(path));
      }
    }
  }
}

struct Refusal {
  const char* name;
  int host_errno;
  int error;
};

const Refusal kRefusals[] = {{"ReadOnlyMount", EROFS, 70},
                             {"AccessRefused", EACCES, 75}};

// In a folder that may not be written, the functions that only read work as
// on any catalogue; the first write reports the refusal through the trap,
// and no file changes.
TEST(ReadOnlyCatalog, ReadersWorkAndTheFirstWriteReportsTheRefusal) {
  // ONE.TXT and ONE.DOC give the finder a pair to show, and TWO.TXT gives add-or-update a record
  // to purge.
  const std::string catalog = Image("ONE.TXT", 1) + Image("ONE.DOC", 1) +
                              Image("TWO.TXT", kScannedDisk);
  std::vector<Function> functions = Functions();
  // Its keys lead to the write, so they come before the report's key.
  functions.push_back(
      {"EditorEdit",
       [](TestProgram& test) { test.terminal.Type("ND").Line("changed"); },
       [](TestProgram&, const std::string&) {}, RecordEditor, false, true});
  for (const Refusal& refusal : kRefusals) {
    for (const Function& function : functions) {
      SCOPED_TRACE(std::string(refusal.name) + " / " + function.name);
      // The flag file exists in both cases. Where it is absent the finder creates an empty one,
      // which would be a write in a run meant to have none.
      const std::string flag = function.pending_sort ? "NEW" : "";
      FaultInjectionHostFiles* layer = nullptr;
      TestProgram test(InjectFaults(layer));
      test.WriteFile(kCatalogFile, catalog);
      test.WriteFile(kResortFlagFile, flag);
      layer->RefuseWrites(refusal.host_errno);
      function.before_open(test);
      // A writer ends at its first refused write, so the keys meant for the rest of its run would
      // be read by the report instead.
      if (function.writes) {
        test.terminal.Type("z");  // for the report's key
      } else {
        function.after_open(test, catalog);
      }
      RunResult result = test.Run(function.routine);

      if (function.writes) {
        EXPECT_EQ(result.kind, RunResult::kExited);
        EXPECT_EQ(test.Row(1).substr(0, 39),
                  "An unexpected FATAL error has occurred.");
        EXPECT_NE(
            test.Row(3).find("was error # " + std::to_string(refusal.error)),
            std::string::npos)
            << test.Row(3);
      } else {
        EXPECT_EQ(result.kind, RunResult::kReturned);
        // The same run where everything may be written.
        TestProgram writable;
        writable.WriteFile(kCatalogFile, catalog);
        writable.WriteFile(kResortFlagFile, flag);
        function.before_open(writable);
        function.after_open(writable, catalog);
        ASSERT_EQ(writable.Run(function.routine).kind, RunResult::kReturned);
        for (int row = 1; row <= 25; ++row) {
          EXPECT_EQ(test.Row(row), writable.Row(row)) << "row " << row;
        }
        EXPECT_EQ(test.printer.bytes, writable.printer.bytes);
      }
      ExpectNothingOpen(test);
      EXPECT_EQ(test.ReadFile(kCatalogFile), catalog);
      EXPECT_EQ(test.ReadFile(kResortFlagFile), flag);
    }
  }
}

// A missing catalogue that cannot be created is reported at its creation.
TEST(ReadOnlyCatalog, AMissingCatalogueIsReportedWhereItWouldBeCreated) {
  for (const Refusal& refusal : kRefusals) {
    SCOPED_TRACE(refusal.name);
    FaultInjectionHostFiles* layer = nullptr;
    TestProgram test(InjectFaults(layer));
    layer->RefuseWrites(refusal.host_errno);
    test.terminal.Line("A").Type("z");
    EXPECT_EQ(test.Run(SearchCatalog).kind, RunResult::kExited);
    EXPECT_NE(test.Row(3).find("was error # " + std::to_string(refusal.error)),
              std::string::npos)
        << test.Row(3);
    EXPECT_FALSE(test.FileExists(kCatalogFile));
  }
}

}  // namespace
}  // namespace vorplex::testing
