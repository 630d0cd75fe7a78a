/*
 * Exercises a table of numbered open files against real files in temporary folders, checking both
 * the bytes left on disk and the error numbers raised. Record numbers start at 1, and a record's
 * place follows from the record length given at Open. A misuse or host failure goes to a trap that
 * has to be armed beforehand; its skip answer lets the caller carry on, so a test can collect the
 * numbers and compare them. Two tests use a whole program with its own trap, and the last forks a
 * child under a file-size limit to fill the disk in mid-record.
 */
#include "shell/file_table.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalog/records.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

// The span borrows the string's bytes. A temporary may be passed straight into a table call, since
// it lives until that statement ends, but a span kept longer would dangle.
std::span<const uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The letters repeat every 26 bytes and a catalogue record has 59, so neighbouring records differ:
// the second starts at 59 % 26 = 7, the letter 'h'.
std::string Pattern(size_t length, char first = 'a') {
  std::string bytes(length, ' ');
  for (size_t i = 0; i < length; ++i) {
    bytes[i] = static_cast<char>(first + static_cast<char>(i % 26));
  }
  return bytes;
}

// A file table over a temporary folder whose program-wide trap notes each
// error number and skips the operation.
class FileTableTest : public ::testing::Test {
 protected:
  FileTableTest() : host_(MakePosixHostFiles(folder_.path())) {
    traps_.ArmFatal([this](int number) {
      errors_.push_back(number);
      return TrapAnswer::kSkip;
    });
  }

  // A file that does not exist also gives an empty string, so its existence has to be checked
  // separately.
  std::string Read(const std::string& name) const {
    std::ifstream in(folder_.PathOf(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in),
                       std::istreambuf_iterator<char>());
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(folder_.PathOf(name), std::ios::binary | std::ios::trunc)
        << bytes;
  }
  std::string ReadRecord(int number, int64_t record, size_t length) {
    // The filler is not zero, so bytes that the read leaves untouched cannot pass for the zero
    // bytes expected past the end.
    std::string bytes(length, '\x55');
    table_.ReadRecord(number, record,
                      {reinterpret_cast<uint8_t*>(bytes.data()), length});
    return bytes;
  }

  // Declaration order matters: the host needs the folder's path, and the table refers to the host
  // and the traps. Destruction runs backwards, so the table goes first while they still exist.
  TempFolder folder_;
  std::unique_ptr<HostFiles> host_;
  Traps traps_;
  std::vector<int> errors_;
  FileTable table_{*host_, traps_};
};

TEST(RecordCount, ThreeFormsAreExactIntegers) {
  struct Case {
    uint64_t length;
    int record_length;
    int64_t whole;
    int64_t rounded;
    // Equals `whole` in every row. Only `rounded` can be one higher: 620 bytes leave 30 over after
    // ten records, more than half of 59, giving 11, while 600 leave 10 and stay at 10.
    int64_t unrounded;
  };
  // Exactly 2^40 records of 59 bytes. The lengths 29 and 30 bytes further on fall on either side
  // of a half, which single precision could not tell apart at this size.
  const uint64_t huge = 59ULL << 40;
  const Case cases[] = {
      {0, 59, 0, 0, 0},
      {59, 59, 1, 1, 1},
      {590, 59, 10, 10, 10},
      {600, 59, 10, 10, 10},  // 10.17
      {620, 59, 10, 11, 10},  // 10.51
      {58, 59, 0, 1, 0},      // 0.98
      {29, 59, 0, 0, 0},      // 0.49
      {30, 59, 0, 1, 0},      // 0.51
      {15, 5, 3, 3, 3},       // the add-log
      {64, 128, 0, 1, 0},     // a half rounds up
      {huge + 29, 59, 1LL << 40, 1LL << 40, 1LL << 40},
      {huge + 30, 59, 1LL << 40, (1LL << 40) + 1, 1LL << 40},
      {huge - 1, 59, (1LL << 40) - 1, 1LL << 40, (1LL << 40) - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(RecordCount::Whole(c.length, c.record_length), c.whole);
    EXPECT_EQ(RecordCount::Rounded(c.length, c.record_length), c.rounded);
    EXPECT_EQ(RecordCount::Unrounded(c.length, c.record_length), c.unrounded);
  }
}

TEST_F(FileTableTest, OpenCreatesAMissingFileEmpty) {
  table_.Open(1, kCatalogFile, kCatalogRecordLength);
  EXPECT_TRUE(table_.IsOpen(1));
  EXPECT_EQ(table_.Length(1), 0u);
  table_.CloseAll();
  EXPECT_FALSE(table_.IsOpen(1));
  EXPECT_TRUE(std::filesystem::exists(folder_.PathOf(kCatalogFile)));
  EXPECT_EQ(Read(kCatalogFile), "");
  EXPECT_TRUE(errors_.empty());
}

TEST_F(FileTableTest, OpenNeverShortensAFile) {
  for (size_t length : {size_t{590}, size_t{600}, size_t{12}}) {
    SCOPED_TRACE(length);
    const std::string bytes = Pattern(length);
    Write(kCatalogFile, bytes);
    table_.Open(1, kCatalogFile, kCatalogRecordLength);
    EXPECT_EQ(table_.Length(1), length);
    table_.CloseAll();
    EXPECT_EQ(Read(kCatalogFile), bytes);
  }
}

TEST_F(FileTableTest, OpenEmptyEmptiesALeftoverCopy) {
  Write(kCompactionFile, Pattern(118));
  table_.OpenEmpty(4, kCompactionFile, kCatalogRecordLength);
  EXPECT_EQ(table_.Length(4), 0u);
  // The return value is the new record's number. Had the two old records survived, it would be 3.
  EXPECT_EQ(table_.Append(4, AsBytes(Pattern(59, 'A'))), 1);
  table_.CloseAll();
  EXPECT_EQ(Read(kCompactionFile), Pattern(59, 'A'));
}

TEST_F(FileTableTest, ReadsBytesPastTheEndAsZeroBytes) {
  // Ten whole records and 10 bytes of an eleventh.
  const std::string bytes = Pattern(600);
  Write(kCatalogFile, bytes);
  table_.Open(1, kCatalogFile, kCatalogRecordLength);
  struct Case {
    int64_t record;
    std::string expected;
  };
  // Record n starts at byte (n - 1) * 59. Record 11 thus starts at 590, where 10 bytes exist and
  // 49 come back as zeros; records 12 and 5000 lie wholly beyond the end and raise no error.
  const Case cases[] = {
      {1, bytes.substr(0, 59)},
      {10, bytes.substr(531, 59)},
      {11, bytes.substr(590, 10) + std::string(49, '\0')},
      {12, std::string(59, '\0')},
      {5000, std::string(59, '\0')},
      {3, bytes.substr(118, 59)},  // back after reading past the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(ReadRecord(1, c.record, 59), c.expected);
    // The read of the worker threads gives the same bytes.
    std::string tried(59, '\x55');
    EXPECT_TRUE(table_.TryReadRecord(
        1, c.record, {reinterpret_cast<uint8_t*>(tried.data()), 59}));
    EXPECT_EQ(tried, c.expected);
  }
  // It fails, untrapped, where ReadRecord raises 52 or 63.
  std::vector<uint8_t> out(59);
  EXPECT_FALSE(table_.TryReadRecord(3, 1, out));
  EXPECT_FALSE(table_.TryReadRecord(1, 0, out));
  // The flag file: 12 bytes of a file opened with record length 128.
  table_.Open(6, kResortFlagFile, kFlagRecordLength);
  EXPECT_EQ(ReadRecord(6, 1, kFlagTextLength), std::string(12, '\0'));
  EXPECT_TRUE(errors_.empty());
}

TEST_F(FileTableTest, WritesReplaceInPlaceAndLengthenAtTheEnd) {
  Write(kCatalogFile, Pattern(118));
  table_.Open(1, kCatalogFile, kCatalogRecordLength);
  EXPECT_EQ(ReadRecord(1, 1, 59), Pattern(118).substr(0, 59));
  table_.WriteRecord(1, 1, AsBytes(Pattern(59, 'A')));
  // A record read before the write is not served from a stale read-ahead.
  EXPECT_EQ(ReadRecord(1, 1, 59), Pattern(59, 'A'));
  // Record 3 starts at 2 * 59 = 118, exactly the old end, so this write adds 59 bytes and leaves
  // no gap.
  table_.WriteRecord(1, 3, AsBytes(Pattern(59, 'B')));
  EXPECT_EQ(table_.Length(1), 177u);
  EXPECT_EQ(ReadRecord(1, 3, 59), Pattern(59, 'B'));
  table_.CloseAll();
  EXPECT_EQ(Read(kCatalogFile),
            Pattern(59, 'A') + Pattern(118).substr(59) + Pattern(59, 'B'));

  // Setting the flag writes exactly its 12 bytes.
  table_.Open(6, kResortFlagFile, kFlagRecordLength);
  table_.WriteRecord(6, 1, NewFlagText());
  table_.CloseAll();
  EXPECT_EQ(Read(kResortFlagFile), "NEW         ");
}

TEST_F(FileTableTest, AppendWritesAfterTheLastWholeRecord) {
  struct Case {
    size_t length;
    // The number Append returns. A partial record counts as one: 600 bytes are ten records and a
    // piece, which 49 zero bytes complete to 649, so the new record is number 12.
    int64_t number;
    size_t padding;  // zero bytes that complete a trailing partial record
  };
  const Case cases[] = {
      {0, 1, 0}, {59, 2, 0}, {590, 11, 0}, {600, 12, 49}, {620, 12, 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string old_bytes = Pattern(c.length);
    Write(kCatalogFile, old_bytes);
    table_.Open(1, kCatalogFile, kCatalogRecordLength);
    EXPECT_EQ(table_.Append(1, AsBytes(Pattern(59, 'A'))), c.number);
    table_.CloseAll();
    EXPECT_EQ(Read(kCatalogFile),
              old_bytes + std::string(c.padding, '\0') + Pattern(59, 'A'));
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(FileTableTest, AddLogOfThreeAdditionsHoldsFifteenBytes) {
  table_.Open(2, kAddLogFile, kAddLogRecordLength);
  for (int16_t expected = 1; expected <= 3; ++expected) {
    AddLogRecord log{'A', 7, expected};
    EXPECT_EQ(table_.Append(2, log.Encode()), expected);
  }
  table_.CloseAll();
  // The explicit length is needed because the literal contains zero bytes. It is split before each
  // A, since that letter is also a hex digit and would be taken into the escape before it.
  EXPECT_EQ(Read(kAddLogFile), std::string("A\x07\x00\x01\x00"
                                           "A\x07\x00\x02\x00"
                                           "A\x07\x00\x03\x00",
                                           15));
}

TEST_F(FileTableTest, RaisesTheNumberOfEachMisuse) {
  struct Case {
    const char* name;
    std::function<void(FileTable&)> operation;
    int error;
  };
  const std::string image(59, 'x');
  const Case cases[] = {
      {"read record 0",
       [&](FileTable& t) {
         std::vector<uint8_t> out(59);
         t.ReadRecord(1, 0, out);
       },
       63},
      {"write record -1",
       [&](FileTable& t) { t.WriteRecord(1, -1, AsBytes(image)); }, 63},
      {"length of a number not open", [](FileTable& t) { t.Length(9); }, 52},
      {"append to a number not open",
       [&](FileTable& t) { t.Append(9, AsBytes(image)); }, 52},
      {"open a number already open",
       [](FileTable& t) { t.Open(1, kAddLogFile, kAddLogRecordLength); }, 55},
      {"delete a missing file", [](FileTable& t) { t.Delete(kSortOutputFile); },
       53},
  };
  // Number 1 must be open before the cases run: records 0 and -1 then fail for their record number
  // alone, and the second Open meets a number in use.
  table_.Open(1, kCatalogFile, kCatalogRecordLength);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errors_.clear();
    c.operation(table_);
    EXPECT_EQ(errors_, std::vector<int>{c.error});
  }
  // Skipped operations must leave no trace on disk: the refused write added nothing, and the
  // refused Open did not create the add-log.
  EXPECT_EQ(Read(kCatalogFile), "");
  EXPECT_FALSE(std::filesystem::exists(folder_.PathOf(kAddLogFile)));
}

TEST_F(FileTableTest, DeleteRemovesTheFile) {
  Write(kResortFlagFile, "NEW         ");
  table_.Delete(kResortFlagFile);
  EXPECT_FALSE(std::filesystem::exists(folder_.PathOf(kResortFlagFile)));
  EXPECT_TRUE(errors_.empty());
}

TEST(FileTableOpen, RaisesTheNumberOfEachHostFailure) {
  TempFolder folder;
  // The literal has to name the same entry as kCatalogFile; otherwise the second case would create
  // a file and raise nothing.
  std::filesystem::create_directory(folder.PathOf("VORPLEX.DBF"));
  std::ofstream(folder.PathOf("PLAIN")) << "x";
  struct Case {
    const char* name;
    std::string data_folder;
    std::string file_name;
    int error;
  };
  // A missing folder and a plain file in its place both give 76, whereas a folder standing where
  // the file belongs gives 75. A name of 300 characters exceeds the 255 that common file systems
  // allow and gives 64.
  const Case cases[] = {
      {"missing data folder", folder.PathOf("MISSING"), kCatalogFile, 76},
      {"a folder of that name", folder.path(), kCatalogFile, 75},
      {"a name the file system rejects", folder.path(), std::string(300, 'N'),
       64},
      {"a file where a folder should be", folder.PathOf("PLAIN"), kCatalogFile,
       76},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto host = MakePosixHostFiles(c.data_folder);
    Traps traps;
    std::vector<int> errors;
    traps.ArmFatal([&](int number) {
      errors.push_back(number);
      return TrapAnswer::kSkip;
    });
    FileTable table(*host, traps);
    table.Open(1, c.file_name, kCatalogRecordLength);
    EXPECT_EQ(errors, std::vector<int>{c.error});
    EXPECT_FALSE(table.IsOpen(1));
  }
}

TEST(FileTableDelete, MissingFileIsSkippedSilentlyByTheProgramWideTrap) {
  TestProgram test;
  // Text put on screen beforehand shows that the trapped error does not disturb it; the blank
  // first row checked below shows that no message appears there.
  test.program.console().PrintAt(5, 1, "WORKING");
  bool went_on = false;
  RunResult result = test.Run([&](Session& program) {
    program.files().Delete(kResortFlagFile);
    went_on = true;
  });
  EXPECT_EQ(result.kind, RunResult::kReturned);
  EXPECT_TRUE(went_on);
  EXPECT_EQ(test.program.values().last_error_number, 53);
  EXPECT_EQ(test.Text(5, 1, 7), "WORKING");
  EXPECT_EQ(test.Text(1, 1, 80), std::string(80, ' '));
}

TEST(FileTableCloseAll, ProgramClosesEveryFileAndThePrinter) {
  TestProgram test;
  test.program.files().Open(1, kCatalogFile, kCatalogRecordLength);
  test.program.files().Open(2, kAddLogFile, kAddLogRecordLength);
  // Printing leaves the printer open, which gives CloseAll something to close.
  test.program.console().PrintText(Target::kPrinter, "X", false);
  ASSERT_TRUE(test.program.printer().is_open());
  test.program.CloseAll();
  EXPECT_FALSE(test.program.files().IsOpen(1));
  EXPECT_FALSE(test.program.files().IsOpen(2));
  EXPECT_FALSE(test.program.printer().is_open());
  EXPECT_EQ(test.printer.closes, 1);
}

// What a run with a file-size limit saw, sent back by the child process.
struct FullDiskReport {
  // Fixed-size members only: the struct crosses the pipe as raw bytes, so a vector here would send
  // a pointer that means nothing to the parent.
  int errors[8] = {};
  // The parent sets -1 when the child ended badly or sent an incomplete report.
  int error_count = 0;
  bool open_after_failure = true;
};

// Runs the file table in a child process whose files may not grow beyond
// `limit` bytes: a real full disk. Appends three records to a catalogue of
// one, then tries the file again under the same number.
FullDiskReport AppendBeyondTheLimit(const std::string& folder, rlim_t limit) {
  int channel[2];
  if (::pipe(channel) != 0) return {};
  pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    // A write past the limit sends this signal, which by default ends the process. With it ignored
    // the write fails with an error code, which the table can turn into an error number.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit rl{};
    ::getrlimit(RLIMIT_FSIZE, &rl);
    rl.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &rl);
    FullDiskReport report;
    {
      // Table and host live in this inner block so that they are destroyed before the report goes
      // out; the _exit that follows runs no destructors.
      auto host = MakePosixHostFiles(folder);
      Traps traps;
      traps.ArmFatal([&](int number) {
        if (report.error_count < 8)
          report.errors[report.error_count++] = number;
        return TrapAnswer::kSkip;
      });
      FileTable table(*host, traps);
      table.Open(1, kCatalogFile, kCatalogRecordLength);
      // With the test's limit of 138 bytes and 59 already used, B ends at 118 and fits, C stops
      // after 20 of its bytes, and D finds the file closed.
      for (char name : {'B', 'C', 'D'}) {
        table.Append(1, MakeRecord(std::string(1, name), 1).Encode());
      }
      report.open_after_failure = table.IsOpen(1);
      table.Length(1);
      std::vector<uint8_t> out(59);
      table.ReadRecord(1, 1, out);
      table.WriteRecord(1, 1, MakeRecord("E", 1).Encode());
    }
    ssize_t sent = ::write(channel[1], &report, sizeof report);
    ::_exit(sent == static_cast<ssize_t>(sizeof report) ? 0 : 1);
  }
  ::close(channel[1]);
  FullDiskReport report;
  // The parent has closed its own write end, so if the child dies without reporting, this read
  // ends with no bytes instead of waiting forever.
  ssize_t got = ::read(channel[0], &report, sizeof report);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (got != static_cast<ssize_t>(sizeof report) || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    report.error_count = -1;
  }
  return report;
}

TEST(FileTableFullDisk, KeepsThePartialRecordClosesTheFileThen52) {
  TempFolder folder;
  const std::string first = CatalogBytes({MakeRecord("A", 1)});
  std::ofstream(folder.PathOf(kCatalogFile), std::ios::binary) << first;
  // Room for the first two records and 20 bytes of the third.
  const rlim_t limit = 2 * 59 + 20;
  FullDiskReport report = AppendBeyondTheLimit(folder.path(), limit);

  ASSERT_EQ(report.error_count, 5);
  // 61 for the cut record; the append after it and every later use of the
  // number meet a closed file.
  EXPECT_EQ(std::vector<int>(report.errors, report.errors + 5),
            (std::vector<int>{61, 52, 52, 52, 52}));
  EXPECT_FALSE(report.open_after_failure);
  std::ifstream in(folder.PathOf(kCatalogFile), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)),
                          std::istreambuf_iterator<char>());
  const std::string whole = CatalogBytes(
      {MakeRecord("A", 1), MakeRecord("B", 1), MakeRecord("C", 1)});
  // Of the 177 bytes of three records the first 138 remain: the cut record is neither taken back
  // nor padded.
  EXPECT_EQ(bytes, whole.substr(0, limit));
}

}  // namespace
}  // namespace vorplex::testing
