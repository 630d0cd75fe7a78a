#include "catalog/record_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/failing_reads.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

constexpr int kCatalog = 1;

// The numbers of the records that Next returns from `first` to `last`, with
// SkipRecordsWithout(text) before each one when `text` is not empty.
std::vector<int64_t> Visited(TestProgram& test, int64_t first, int64_t last,
                             const std::string& text) {
  FileTable& files = test.program.files();
  files.Open(kCatalog, kCatalogFile, kCatalogRecordLength);
  RecordBlocks records(files, kCatalog, kCatalogRecordLength, first, last);
  std::vector<int64_t> visited;
  for (;;) {
    if (!text.empty()) records.SkipRecordsWithout(text);
    if (records.Next().empty()) break;
    visited.push_back(records.record());
  }
  files.CloseAll();
  return visited;
}

// Records "R1" to "R9000" as the catalogue.
std::vector<CatalogRecord> WriteNumberedRecords(TestProgram& test) {
  std::vector<CatalogRecord> records;
  for (int i = 1; i <= 9000; ++i) {
    records.push_back(MakeRecord("R" + std::to_string(i), 1));
  }
  test.WriteCatalog(records);
  return records;
}

// The run from record 2 to 9001, one past the end of the file.
RecordBlocks PastTheEnd(TestProgram& test) {
  FileTable& files = test.program.files();
  files.Open(kCatalog, kCatalogFile, kCatalogRecordLength);
  return RecordBlocks(files, kCatalog, kCatalogRecordLength, 2, 9001);
}

TEST(RecordBlocks, ReturnsEveryRecordOfTheRunWithItsNumber) {
  TestProgram test;
  const std::vector<CatalogRecord> records = WriteNumberedRecords(test);
  RecordBlocks blocks = PastTheEnd(test);
  int64_t expected = 2;
  for (auto bytes = blocks.Next(); !bytes.empty(); bytes = blocks.Next()) {
    ASSERT_EQ(blocks.record(), expected);
    ASSERT_EQ(bytes.size(), 59u);
    CatalogImage image;
    std::copy(bytes.begin(), bytes.end(), image.begin());
    // Record 9001 lies past the end and reads as zero bytes.
    CatalogRecord want = expected <= 9000
                             ? records[static_cast<size_t>(expected - 1)]
                             : CatalogRecord::Decode(CatalogImage{});
    ASSERT_EQ(CatalogRecord::Decode(image), want) << expected;
    ++expected;
  }
  EXPECT_EQ(expected, 9002);
}

TEST(RecordBlocks, RunsHoldTheRecordsInOrder) {
  TestProgram test;
  const std::vector<CatalogRecord> records = WriteNumberedRecords(test);
  RecordBlocks blocks = PastTheEnd(test);
  std::vector<uint8_t> into;
  std::string read;
  std::vector<size_t> counts;
  for (auto run = blocks.NextRun(into, 4000); !run.empty();
       run = blocks.NextRun(into, 4000)) {
    read.append(run.begin(), run.end());
    counts.push_back(run.size() / kCatalogRecordLength);
  }
  EXPECT_EQ(counts, (std::vector<size_t>{4000, 4000, 1000}));
  // Record 9001 lies past the end and reads as zero bytes.
  EXPECT_EQ(read, CatalogBytes(records).substr(kCatalogRecordLength) +
                      std::string(kCatalogRecordLength, '\0'));
}

TEST(RecordBlocks, SkippingNeverPassesOverARecordHoldingTheText) {
  TestProgram test;
  std::vector<CatalogRecord> records;
  std::vector<int64_t> holding;
  for (int i = 1; i <= 9000; ++i) {
    bool hit = i == 1 || i % 1009 == 0 || (i >= 4160 && i <= 4170) ||
               (i >= 8325 && i <= 8340) || i == 9000;
    if (hit) holding.push_back(i);
    records.push_back(MakeRecord(hit ? "HIT" : "MISS", 7, "NONE"));
  }
  // "TX" at the end of one description and "T" in the version: the text
  // "TXT" stands in the bytes of record 2 only across a field boundary.
  records[1].description = FieldText<40>(std::string(38, '-') + "TX");
  records[1].version = FieldText<5>("T");
  test.WriteCatalog(records);
  EXPECT_EQ(Visited(test, 1, 9000, "HIT"), holding);
  EXPECT_EQ(Visited(test, 1, 9000, "TXT"), std::vector<int64_t>{2});
  EXPECT_EQ(Visited(test, 3, 9000, "TXT"), std::vector<int64_t>{});
  EXPECT_EQ(Visited(test, 8330, 8333, "HIT"),
            (std::vector<int64_t>{8330, 8331, 8332, 8333}));
}

TEST(RecordBlocks, SkippingFindsTheTextAtEveryPlaceAndLength) {
  // One record holds the text, at each offset of its name or description;
  // the run's last record included, where the block's last bytes hold it.
  struct Case {
    std::string text;
    int64_t record;
  };
  const Case cases[] = {{"Q", 5},       {"QJ", 300},           {"QJX", 299},
                        {"QJXVW", 1},   {"QJXVWKZYBQJ", 4100}, {"QJ", 4165},
                        {"QJXVW", 4165}};
  for (const Case& c : cases) {
    for (size_t place = 0; place + c.text.size() <= 40; place += 3) {
      TestProgram test;
      std::vector<CatalogRecord> records(4165, MakeRecord("MISS", 7, "NONE"));
      std::string description = std::string(place, '-') + c.text;
      records[static_cast<size_t>(c.record - 1)] =
          place + c.text.size() <= 12 ? MakeRecord(description, 7, "NONE")
                                      : MakeRecord("MISS", 7, description);
      test.WriteCatalog(records);
      EXPECT_EQ(Visited(test, 1, 4165, c.text), std::vector<int64_t>{c.record})
          << c.text << " at " << place << " of record " << c.record;
    }
  }
}

// A catalogue of `count` records of which those in `holding` hold "HIT".
void WriteHits(TestProgram& test, int count,
               const std::vector<int64_t>& holding) {
  std::vector<CatalogRecord> records(static_cast<size_t>(count),
                                     MakeRecord("MISS", 7, "NONE"));
  for (int64_t record : holding) {
    records[static_cast<size_t>(record - 1)] = MakeRecord("HIT", 7, "NONE");
  }
  test.WriteCatalog(records);
}

// A block holds 4,165 records; a search that found nothing in 32 blocks
// goes on on worker threads, whose first block starts at record
// kWorkersFrom of a search from record 1.
constexpr int64_t kBlock = 4165;
constexpr int64_t kWorkersFrom = 32 * kBlock + 1;
constexpr int kRecords = static_cast<int>(kWorkersFrom + 8 * kBlock);

// The first record holding the text is found wherever the workers' blocks
// lie.
TEST(RecordBlocks, SkippingOnWorkersFindsTheFirstRecordHoldingTheText) {
  constexpr int64_t kRunEnd = kWorkersFrom + 4999 + 3 * kBlock + 100;
  struct Case {
    const char* name;
    int64_t first;
    int64_t last;
    std::vector<int64_t> holding;
    std::vector<int64_t> visited;
  };
  const Case cases[] = {
      {"FirstRecordOfAWorkerBlock",
       1,
       kRecords,
       {kWorkersFrom + 2 * kBlock},
       {kWorkersFrom + 2 * kBlock}},
      {"LastRecordOfAWorkerBlock",
       1,
       kRecords,
       {kWorkersFrom + 3 * kBlock - 1},
       {kWorkersFrom + 3 * kBlock - 1}},
      {"SeveralWorkerBlocksHoldIt",
       1,
       kRecords,
       {kWorkersFrom + kBlock + 5, kWorkersFrom + 2 * kBlock + 6,
        kWorkersFrom + 5 * kBlock, kRecords},
       {kWorkersFrom + kBlock + 5, kWorkersFrom + 2 * kBlock + 6,
        kWorkersFrom + 5 * kBlock, kRecords}},
      {"RunEndsInAWorkerBlock", 5000, kRunEnd, {4999, kRunEnd + 1}, {}},
      {"LastRecordOfTheRun", 5000, kRunEnd, {kRunEnd, kRunEnd + 1}, {kRunEnd}},
      {"NoRecordHoldsIt", 1, kRecords, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestProgram test;
    WriteHits(test, kRecords, c.holding);
    EXPECT_EQ(Visited(test, c.first, c.last, "HIT"), c.visited);
  }
  // The workers' last blocks lie past the end of the file.
  TestProgram test;
  const int64_t end = kWorkersFrom + kBlock;
  WriteHits(test, static_cast<int>(end), {end - 1, end});
  EXPECT_EQ(Visited(test, 2, end + 5 * kBlock, "HIT"),
            (std::vector<int64_t>{end - 1, end}));
}

// A worker's failed read is made again through the traps: an error that
// persists reaches the trap in force once, and its retry reads the block.
TEST(RecordBlocks, AFailedReadOnAWorkerGoesToTheTrap) {
  constexpr int64_t kFailingBlock = kWorkersFrom + 2 * kBlock;
  TestProgram test([](std::unique_ptr<HostFiles> real, const std::string&) {
    return std::make_unique<FailingAtOffset>(
        std::move(real), (kFailingBlock - 1) * kCatalogRecordLength, 2);
  });
  WriteHits(test, kRecords, {kFailingBlock + 7, kRecords - 1000});
  std::vector<int> trapped;
  test.program.traps().ArmDrive([&](int number) {
    trapped.push_back(number);
    return TrapAnswer::kRetry;
  });
  EXPECT_EQ(Visited(test, 1, kRecords, "HIT"),
            (std::vector<int64_t>{kFailingBlock + 7, kRecords - 1000}));
  EXPECT_EQ(trapped, std::vector<int>{57});
}

// What PutRunsOnWorkers put, a run at a time, with the records after the
// point where it stopped read by NextRun.
struct PutRuns {
  bool finished = false;
  std::vector<std::string> runs;
  std::string rest;
};

// Runs of 1,000 records over records `first` to `last`, each converted to
// a copy of its bytes; `put` takes the first `taken` runs it is given.
PutRuns PutOnWorkers(TestProgram& test, int64_t first, int64_t last,
                     size_t taken = SIZE_MAX) {
  FileTable& files = test.program.files();
  files.Open(kCatalog, kCatalogFile, kCatalogRecordLength);
  RecordBlocks records(files, kCatalog, kCatalogRecordLength, first, last);
  PutRuns put;
  std::atomic<int> converted{0};
  const RunOutput output{
      .run_records = 1000,
      .room_per_record = kCatalogRecordLength,
      // The first run converted takes longest, so that a run put out of
      // turn would show.
      .convert =
          [&converted](std::span<const uint8_t> images, char* out) {
            if (converted.fetch_add(1) == 0) {
              std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return std::copy(images.begin(), images.end(), out);
          },
      .put =
          [&](std::string_view bytes) {
            if (put.runs.size() == taken)
              ADD_FAILURE() << "put after a refusal";
            put.runs.emplace_back(bytes);
            return put.runs.size() < taken;
          },
      // Whatever the cores of the machine.
      .threads = 3,
  };
  put.finished = records.PutRunsOnWorkers(output);
  std::vector<uint8_t> into;
  for (auto run = records.NextRun(into, 4000); put.finished && !run.empty();
       run = records.NextRun(into, 4000)) {
    put.rest.append(run.begin(), run.end());
  }
  files.CloseAll();
  return put;
}

std::string Joined(const std::vector<std::string>& runs) {
  std::string joined;
  for (const std::string& run : runs) joined += run;
  return joined;
}

TEST(RecordBlocks, RunsOnWorkersArePutWholeAndInOrder) {
  TestProgram test;
  const std::string bytes = CatalogBytes(WriteNumberedRecords(test));
  const auto records = [&](int64_t first, int64_t last) {
    return bytes.substr(
        static_cast<size_t>(first - 1) * kCatalogRecordLength,
        static_cast<size_t>(last - first + 1) * kCatalogRecordLength);
  };
  struct Case {
    int64_t first;
    int64_t last;
    size_t runs;  // on the workers; 0 when the records are too few
  };
  for (const Case& c : {Case{1, 9000, 9}, Case{2, 8500, 9}, Case{1, 1001, 2},
                        Case{1, 1000, 0}, Case{8999, 9000, 0}}) {
    SCOPED_TRACE(std::to_string(c.first) + " to " + std::to_string(c.last));
    const PutRuns put = PutOnWorkers(test, c.first, c.last);
    EXPECT_TRUE(put.finished);
    ASSERT_EQ(put.runs.size(), c.runs);
    for (size_t run = 0; run + 1 < put.runs.size(); ++run) {
      EXPECT_EQ(put.runs[run].size(), 1000 * kCatalogRecordLength) << run;
    }
    EXPECT_EQ(Joined(put.runs) + put.rest, records(c.first, c.last));
  }
  // Records past the end of the file arrive as zero bytes.
  const PutRuns past = PutOnWorkers(test, 8001, 9500);
  EXPECT_EQ(
      Joined(past.runs) + past.rest,
      records(8001, 9000) + std::string(500 * kCatalogRecordLength, '\0'));
}

TEST(RecordBlocks, AReaderThatRefusesARunEndsThePass) {
  TestProgram test;
  WriteNumberedRecords(test);
  for (size_t taken : {size_t{1}, size_t{4}, size_t{9}}) {
    const PutRuns put = PutOnWorkers(test, 1, 9000, taken);
    EXPECT_FALSE(put.finished);
    EXPECT_EQ(put.runs.size(), taken);
  }
}

// A worker's failed read stops the pass before that run; the reads go on
// through the traps from its first record, and nothing is put twice.
TEST(RecordBlocks, AFailedReadOnAWorkerStopsThePassAtItsRun) {
  constexpr int64_t kFailingRun = 4;
  TestProgram test([](std::unique_ptr<HostFiles> real, const std::string&) {
    return std::make_unique<FailingAtOffset>(
        std::move(real), kFailingRun * 1000 * kCatalogRecordLength, 2);
  });
  const std::string bytes = CatalogBytes(WriteNumberedRecords(test));
  std::vector<int> trapped;
  test.program.traps().ArmDrive([&](int number) {
    trapped.push_back(number);
    return TrapAnswer::kRetry;
  });
  const PutRuns put = PutOnWorkers(test, 1, 9000);
  EXPECT_TRUE(put.finished);
  EXPECT_EQ(put.runs.size(), kFailingRun);
  EXPECT_EQ(Joined(put.runs) + put.rest, bytes);
  EXPECT_EQ(trapped, std::vector<int>{57});
}

}  // namespace
}  // namespace vorplex::testing
