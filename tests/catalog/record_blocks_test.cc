#include "catalog/record_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace vorplex::testing
