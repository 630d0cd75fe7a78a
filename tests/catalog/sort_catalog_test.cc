/*
 * Checks the catalogue sort from the whole program down to its quicksort and pivot choice. Small
 * tables spell out the expected output; larger generated catalogues are checked against
 * SortedBytes, a plain std::sort model of the same order. Most catalogue tests write a file into a
 * TestProgram, run the sort through RunSort and compare the output file. The quicksort tests leave
 * files out and sort entries that name an image by its place in an array, so the array has to stay
 * where it is until the sort and the checks are done.
 */
#include "catalog/sort_catalog.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "catalog/records.h"
#include "functions/duplicate_finder.h"
#include "support/failing_reads.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

using Records = std::vector<CatalogRecord>;

// A name whose first byte is `first`, followed by `rest`.
std::string Named(char first, const std::string& rest) {
  // Built by count so that a zero byte survives: Named('\0', "ZERO") is five characters long.
  return std::string(1, first) + rest;
}

std::vector<CatalogImage> Images(const std::string& bytes) {
  std::vector<CatalogImage> images(bytes.size() / kCatalogRecordLength);
  for (size_t i = 0; i < images.size(); ++i) {
    std::copy_n(
        bytes.begin() + static_cast<ptrdiff_t>(i * kCatalogRecordLength),
        kCatalogRecordLength, images[i].begin());
  }
  return images;
}

// The images sorted whole within buckets of their first byte, the buckets
// from '!' up to byte 255, then from byte 0 up to the blank.
std::string SortedBytes(const std::string& catalog) {
  std::vector<CatalogImage> images = Images(catalog);
  // Turns the first byte into its bucket's place: '!' (33) gives 0, 'Z' (90) gives 57, 255 gives
  // 222, then 0 gives 256 and the blank gives 288. The gap between 222 and 256 does no harm, as
  // only the order counts.
  auto rank = [](const CatalogImage& image) {
    return image[0] >= 33 ? image[0] - 33 : image[0] + 256;
  };
  std::sort(images.begin(), images.end(),
            [&](const CatalogImage& a, const CatalogImage& b) {
              if (rank(a) != rank(b)) return rank(a) < rank(b);
              // Compares all 59 bytes as unsigned values, which puts the disk number's low byte
              // before its high byte. Images that compare equal are identical, so it does not
              // matter that std::sort is not stable.
              return a < b;
            });
  std::string bytes;
  for (const CatalogImage& image : images) {
    bytes.append(reinterpret_cast<const char*>(image.data()), image.size());
  }
  return bytes;
}

// The number of the first record in which two record files differ, or 0.
size_t FirstDifferentRecord(const std::string& a, const std::string& b) {
  // Stops at the end of the shorter text as well, so a missing or surplus record counts as a
  // difference. A first difference at byte 130 gives 130 / 59 + 1, record 3. Callers compare this
  // number with 0, which keeps a failure message short where the files run to megabytes.
  auto [at, ignored] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (at == a.end() && a.size() == b.size()) return 0;
  return static_cast<size_t>(at - a.begin()) / kCatalogRecordLength + 1;
}

std::string RunSort(TestProgram& test) {
  RunResult result = test.Run(SortCatalogOnScreen);
  EXPECT_EQ(result.kind, RunResult::kReturned);
  return test.ReadFile(kSortOutputFile);
}

struct SortCase {
  const char* what;
  Records catalog;
  Records sorted;
};

class SortCatalogTable : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortCatalogTable, WritesTheExpectedOutputFile) {
  const SortCase& c = GetParam();
  TestProgram test;
  test.WriteCatalog(c.catalog);
  EXPECT_EQ(RunSort(test), CatalogBytes(c.sorted));
  EXPECT_EQ(test.ReadFile(kCatalogFile), CatalogBytes(c.catalog))
      << "the sort never writes the catalogue";
}

// In the disk number case the stored bytes are 00 00 for 0, 00 01 for 256, 00 FF for -256, 01 00
// for 1, FF 00 for 255 and FF FF for -1, which is the expected order. The last case crosses both
// ends of the bucket range: '^' follows 'Z', and the blank comes last of all.
INSTANTIATE_TEST_SUITE_P(
    Catalogues, SortCatalogTable,
    ::testing::Values(
        SortCase{"empty", {}, {}},
        SortCase{"one", {MakeRecord("A.ZIP", 1)}, {MakeRecord("A.ZIP", 1)}},
        SortCase{"two exchanged",
                 {MakeRecord("AB.ZIP", 1), MakeRecord("AA.ZIP", 2)},
                 {MakeRecord("AA.ZIP", 2), MakeRecord("AB.ZIP", 1)}},
        SortCase{"example",
                 {MakeRecord("ZIP2.ZIP", 3), MakeRecord("ARC.ARJ", 2),
                  MakeRecord("ARC.ARJ", 1), MakeRecord("10.ZIP", 4)},
                 {MakeRecord("10.ZIP", 4), MakeRecord("ARC.ARJ", 1),
                  MakeRecord("ARC.ARJ", 2), MakeRecord("ZIP2.ZIP", 3)}},
        SortCase{"disk numbers low byte first",
                 {MakeRecord("X.ZIP", 1), MakeRecord("X.ZIP", -1),
                  MakeRecord("X.ZIP", 256), MakeRecord("X.ZIP", 255),
                  MakeRecord("X.ZIP", 0), MakeRecord("X.ZIP", -256)},
                 {MakeRecord("X.ZIP", 0), MakeRecord("X.ZIP", 256),
                  MakeRecord("X.ZIP", -256), MakeRecord("X.ZIP", 1),
                  MakeRecord("X.ZIP", 255), MakeRecord("X.ZIP", -1)}},
        SortCase{"identical records kept side by side",
                 {MakeRecord("A.ZIP", 1), MakeRecord("B.ZIP", 1),
                  MakeRecord("A.ZIP", 1)},
                 {MakeRecord("A.ZIP", 1), MakeRecord("A.ZIP", 1),
                  MakeRecord("B.ZIP", 1)}},
        SortCase{
            "name, then description, then version",
            {MakeRecord("A1.ZIP", 1), MakeRecord("A.ZIP", 9, "B", "1"),
             MakeRecord("A.ZIP", 9, "A", "2"),
             MakeRecord("A.ZIP", 9, "A", "1")},
            {MakeRecord("A.ZIP", 9, "A", "1"), MakeRecord("A.ZIP", 9, "A", "2"),
             MakeRecord("A.ZIP", 9, "B", "1"), MakeRecord("A1.ZIP", 1)}},
        SortCase{
            "bucket order from ! to Z",
            {MakeRecord("ZX", 1), MakeRecord("@X", 1), MakeRecord("9X", 1),
             MakeRecord("-X", 1), MakeRecord("AX", 1), MakeRecord("0X", 1),
             MakeRecord("(X", 1), MakeRecord("#X", 1), MakeRecord("!X", 1)},
            {MakeRecord("!X", 1), MakeRecord("#X", 1), MakeRecord("(X", 1),
             MakeRecord("-X", 1), MakeRecord("0X", 1), MakeRecord("9X", 1),
             MakeRecord("@X", 1), MakeRecord("AX", 1), MakeRecord("ZX", 1)}},
        SortCase{
            "names outside ! to Z after Z: above Z, then below !",
            {MakeRecord(Named('\0', "ZERO"), 1), MakeRecord(" BLANK", 1),
             MakeRecord("~TILDE", 1), MakeRecord("{BRACE", 1),
             MakeRecord("lower", 1), MakeRecord(Named('\x80', "HIGH"), 1),
             MakeRecord("_UNDER", 1), MakeRecord("^CARET", 1),
             MakeRecord("Z.ZIP", 1), MakeRecord("!.ZIP", 1),
             MakeRecord(Named('\xFF', "TOP"), 1),
             MakeRecord(Named('\x1F', "UNIT"), 1)},
            {MakeRecord("!.ZIP", 1), MakeRecord("Z.ZIP", 1),
             MakeRecord("^CARET", 1), MakeRecord("_UNDER", 1),
             MakeRecord("lower", 1), MakeRecord("{BRACE", 1),
             MakeRecord("~TILDE", 1), MakeRecord(Named('\x80', "HIGH"), 1),
             MakeRecord(Named('\xFF', "TOP"), 1),
             MakeRecord(Named('\0', "ZERO"), 1),
             MakeRecord(Named('\x1F', "UNIT"), 1), MakeRecord(" BLANK", 1)}}),
    [](const ::testing::TestParamInfo<SortCase>& param) {
      // GoogleTest allows only letters, digits and underscores in a test name, so the rest is
      // dropped. The texts must still differ without their blanks and punctuation, or two cases
      // would share a name.
      std::string name;
      for (const char* p = param.param.what; *p != '\0'; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      }
      return name;
    });

TEST(SortCatalog, LeavesThePartialTrailingRecordUnread) {
  TestProgram test;
  Records catalog = {MakeRecord("B.ZIP", 1), MakeRecord("A.ZIP", 1)};
  // 58 bytes are one short of a record. The fragment must neither be sorted in nor reach the
  // output.
  test.WriteFile(kCatalogFile, CatalogBytes(catalog) + std::string(58, 'C'));
  EXPECT_EQ(RunSort(test), CatalogBytes({catalog[1], catalog[0]}));
}

TEST(SortCatalog, EmptiesALeftoverOutputAndGivesTheSameOutputTwice) {
  TestProgram test;
  Records catalog = {MakeRecord("B.ZIP", 2), MakeRecord("A.ZIP", 1)};
  test.WriteCatalog(catalog);
  // The leftover is longer than the new output, three records against two, so a sort that wrote
  // over it without emptying it would leave the last one behind. The second run then meets the
  // first run's own output.
  test.WriteFile(kSortOutputFile, CatalogBytes({MakeRecord("OLD.ZIP", 7),
                                                MakeRecord("OLD.ZIP", 8),
                                                MakeRecord("OLD.ZIP", 9)}));
  const std::string expected = CatalogBytes({catalog[1], catalog[0]});
  EXPECT_EQ(RunSort(test), expected);
  EXPECT_EQ(RunSort(test), expected);
}

TEST(SortCatalog, ClosesEveryFileItsCallerHoldsOpen) {
  TestProgram test;
  test.WriteCatalog({MakeRecord("A.ZIP", 1)});
  RunResult result = test.Run([](Session& program) {
    // Number 6 is opened here, before the sort, and is closed when it returns, so a caller cannot
    // count on files staying open across a sort.
    program.files().Open(6, kResortFlagFile, kFlagRecordLength);
    SortCatalogOnScreen(program);
    EXPECT_FALSE(program.files().IsOpen(6));
    EXPECT_FALSE(program.files().IsOpen(1));
    EXPECT_FALSE(program.files().IsOpen(2));
  });
  EXPECT_EQ(result.kind, RunResult::kReturned);
}

// Generated records: names from a small alphabet, so that many agree in
// long prefixes and many are identical.
std::string GeneratedCatalog(size_t count, const std::string& first_bytes,
                             uint32_t seed) {
  std::mt19937 generator(seed);
  std::string bytes;
  bytes.reserve(count * kCatalogRecordLength);
  for (size_t i = 0; i < count; ++i) {
    // One first byte from the given set and four letters out of three give 81 possible names per
    // first byte.
    std::string name(1, first_bytes[generator() % first_bytes.size()]);
    for (int k = 0; k < 4; ++k)
      name += static_cast<char>('A' + generator() % 3);
    name += ".ZIP";
    // The subtraction is unsigned and wraps below zero; the cast keeps the low 16 bits, so a
    // remainder of 0 becomes -300 and the disks run from -300 to 299.
    CatalogRecord record =
        MakeRecord(name, static_cast<int16_t>(generator() % 600 - 300));
    CatalogImage image = record.Encode();
    bytes.append(reinterpret_cast<const char*>(image.data()), image.size());
  }
  return bytes;
}

TEST(SortCatalog, SortsABucketOfFiveThousandWhole) {
  TestProgram test;
  const std::string catalog = GeneratedCatalog(5000, "F", 7);
  test.WriteFile(kCatalogFile, catalog);
  EXPECT_EQ(FirstDifferentRecord(RunSort(test), SortedBytes(catalog)), 0u);
}

TEST(SortCatalog, SortsManyBucketsOfAllKindsOfFirstBytes) {
  TestProgram test;
  std::string first_bytes;
  for (int code = 0; code < 256; ++code) first_bytes += static_cast<char>(code);
  const std::string catalog = GeneratedCatalog(20000, first_bytes, 11);
  test.WriteFile(kCatalogFile, catalog);
  EXPECT_EQ(FirstDifferentRecord(RunSort(test), SortedBytes(catalog)), 0u);
}

// The catalogue is read in blocks of 4,096 records on worker threads; a
// read that fails on one is made again through the traps, which are asked
// once, and the sort goes on with every record.
TEST(SortCatalog, AFailedReadOnAWorkerGoesToTheTrap) {
  // Two blocks of 4,096 records lie before it: 8,192 * 59 is byte 483,328.
  static constexpr uint64_t kThirdBlock = 2 * 4096 * kCatalogRecordLength;
  TestProgram test([](std::unique_ptr<HostFiles> real, const std::string&) {
    return std::make_unique<FailingAtOffset>(std::move(real), kThirdBlock, 2);
  });
  const std::string catalog = GeneratedCatalog(20000, "ABZ", 13);
  test.WriteFile(kCatalogFile, catalog);
  std::vector<int> trapped;
  // Keeps each number the trap is asked about and answers with a retry; the comparison with a
  // one-element vector below checks that it was asked once as well as what for.
  test.program.traps().ArmDrive([&](int number) {
    trapped.push_back(number);
    return TrapAnswer::kRetry;
  });
  NoSortProgress progress;
  SortCatalog(test.program.files(), test.program.random(), progress);
  EXPECT_EQ(trapped, std::vector<int>{57});
  EXPECT_EQ(FirstDifferentRecord(test.ReadFile(kSortOutputFile),
                                 SortedBytes(catalog)),
            0u);
}

TEST(SortCatalog, OrdersImagesThatAgreeInTheirFirstSixteenBytes) {
  // Four names that differ in their ninth and tenth bytes, four disks that
  // differ in either byte, descriptions that share their first two
  // characters: hundreds of images agree in their first sixteen bytes and
  // differ only after them.
  const int16_t kDisks[] = {1, 2, 256, 513};
  std::mt19937 generator(5);
  std::vector<CatalogRecord> records;
  for (int i = 0; i < 6000; ++i) {
    std::string name = "TIESAMEX";
    for (int k = 0; k < 2; ++k)
      name += static_cast<char>('A' + generator() % 2);
    name += "ZZ";
    std::string description = "DE";
    for (int k = 0; k < 3; ++k) {
      description += static_cast<char>('A' + generator() % 4);
    }
    // Four names and four disks make 16 leading parts, about 375 records each. With 64
    // descriptions there are 1,024 different images at most, so among 6,000 records many are also
    // wholly identical.
    records.push_back(MakeRecord(name, kDisks[generator() % 4], description));
  }
  const std::string catalog = CatalogBytes(records);
  TestProgram test;
  test.WriteFile(kCatalogFile, catalog);
  EXPECT_EQ(FirstDifferentRecord(RunSort(test), SortedBytes(catalog)), 0u);
}

// The row 4 texts from column 30 as the terminal was shown them, each
// completed message once.
class ProgressTerminal : public ScriptedTerminal {
 public:
  void Show(const CellGrid& cells, const CursorView& cursor,
            uint32_t changed_rows, bool urgent) override {
    ScriptedTerminal::Show(cells, cursor, changed_rows, urgent);
    std::string text = Text(4, 30, 49);
    // Half-written texts are passed over, so SEARCHING counts only once its bucket character is
    // there. Only a repeat of the newest message is dropped: SORTING is kept again after each
    // SEARCHING.
    bool complete = text == "SORTING             " ||
                    (text.starts_with("SEARCHING ") && text[10] != ' ');
    if (complete && (messages.empty() || messages.back() != text)) {
      messages.push_back(text);
    }
  }
  std::vector<std::string> messages;
};

std::vector<std::string> ProgressOf(const std::string& catalog) {
  TempFolder folder;
  ProgressTerminal terminal;
  RecordingPrinterPort printer;
  FakeDriveMap drives;
  auto files = MakePosixHostFiles(folder.path());
  // Built here rather than with TestProgram, so that the terminal can be the recording one. The
  // program is declared after its devices and is therefore destroyed before them.
  Session program(Devices{terminal, printer, drives, *files});
  {
    HostFiles::Handle handle = files->Open(kCatalogFile);
    files->WriteAt(
        handle, 0,
        std::span<const uint8_t>(
            reinterpret_cast<const uint8_t*>(catalog.data()), catalog.size()));
    files->Close(handle);
  }
  SortCatalogOnScreen(program);
  return terminal.messages;
}

TEST(SortCatalog, ShowsSearchingAndSortingForEveryBucketFromBangToZ) {
  std::vector<std::string> expected;
  // Codes 33 to 90 are 58 buckets, so 116 messages are expected, though just one of those buckets
  // holds a record.
  for (int code = 33; code <= 90; ++code) {
    std::string searching = "SEARCHING ";
    searching += static_cast<char>(code);
    expected.push_back(searching + std::string(9, ' '));
    expected.push_back("SORTING             ");
  }
  // A record outside the shown buckets adds no message of its own.
  EXPECT_EQ(ProgressOf(
                CatalogBytes({MakeRecord("A.ZIP", 1), MakeRecord("~.ZIP", 1)})),
            expected);
}

TEST(SortCatalog, ShowsOnlySortingForAnEmptyCatalogue) {
  EXPECT_EQ(ProgressOf(""), std::vector<std::string>{"SORTING             "});
}

// The entries of `images`, in their order.
SortArray EntriesOf(const std::vector<CatalogImage>& images) {
  // MakeSortEntry and QuickSortRange are given the address of the first image and find the others
  // from it, which needs images lying end to end without padding.
  static_assert(sizeof(CatalogImage) == kCatalogRecordLength);
  SortArray array;
  for (size_t place = 0; place < images.size(); ++place) {
    array.push_back(
        MakeSortEntry(images.front().data(), static_cast<uint32_t>(place)));
  }
  return array;
}

TEST(QuickSortRange, GathersAMillionIdenticalImagesWithoutDeepRecursion) {
  const std::vector<CatalogImage> images = {MakeRecord("SAME.ZIP", 1).Encode(),
                                            MakeRecord("LOW.ZIP", 1).Encode()};
  const SortArray two = EntriesOf(images);
  // Every entry refers to place 0, so a million equal images need no million copies. The one entry
  // for LOW.ZIP starts in the middle and has to end up in front.
  SortArray array(1'000'000, two[0]);
  array[500'000] = two[1];
  PseudoRandom random;
  // The range includes both ends and counts from 0, while the key start counts from 1, so 1
  // compares whole images.
  QuickSortRange(random, array, 0, static_cast<int64_t>(array.size()) - 1, 1,
                 images.front().data());
  EXPECT_EQ(array.front().place(), 1u);
  EXPECT_TRUE(
      std::all_of(array.begin() + 1, array.end(),
                  [](const SortEntry& entry) { return entry.place() == 0; }));
}

TEST(QuickSortRange, SortsOrderedReversedAndOrganPipeInputs) {
  const int kCount = 50'000;
  // Images in ascending order: N100000, N100001, ...
  std::vector<CatalogImage> images(kCount);
  for (int i = 0; i < kCount; ++i) {
    // Starting at 100000 keeps every number at six digits, so that text order is number order; N9
    // would sort after N10.
    images[i] = MakeRecord("N" + std::to_string(100000 + i), 1).Encode();
  }
  const SortArray entries = EntriesOf(images);
  std::vector<std::vector<int>> orders(3);
  for (int i = 0; i < kCount; ++i) {
    orders[0].push_back(i);
    orders[1].push_back(kCount - 1 - i);
    // Takes from both ends in turn: 0, 49999, 1, 49998 and so on to the middle, with each index
    // appearing once.
    orders[2].push_back(i % 2 == 0 ? i / 2 : kCount - 1 - i / 2);
  }
  for (const std::vector<int>& order : orders) {
    SortArray array;
    for (int i : order) array.push_back(entries[i]);
    PseudoRandom random;
    QuickSortRange(random, array, 0, kCount - 1, 1, images.front().data());
    int misplaced = 0;
    for (int i = 0; i < kCount; ++i) {
      // The images were made in ascending order, so a sorted array has place i at index i.
      // Counting gives one failure instead of up to 50,000.
      if (array[i].place() != static_cast<uint32_t>(i)) ++misplaced;
    }
    EXPECT_EQ(misplaced, 0);
  }
}

TEST(QuickSortRange, SortsOnlyItsRangeAndComparesFromTheKeyStart) {
  // Keys from position 13 on: the disk number, low byte first.
  const std::vector<CatalogImage> images = {
      MakeRecord("A", 3).Encode(), MakeRecord("D", 2).Encode(),
      MakeRecord("C", 1).Encode(), MakeRecord("B", 0).Encode(),
      MakeRecord("E", 4).Encode()};
  SortArray array = EntriesOf(images);
  const auto names = [&] {
    std::string first_bytes;
    for (const SortEntry& entry : array) {
      first_bytes += static_cast<char>(images[entry.place()][0]);
    }
    return first_bytes;
  };
  PseudoRandom random;
  // Places 1 to 3 hold D, C and B with disks 2, 1 and 0, so they come out as B, C, D. A with disk
  // 3 stays in front only because it lies outside the range.
  QuickSortRange(random, array, 1, 3, 13, images.front().data());
  EXPECT_EQ(names(), "ABCDE");
  // A range of one entry and one whose first position lies beyond its last are both left as they
  // are.
  QuickSortRange(random, array, 4, 4, 1, images.front().data());
  QuickSortRange(random, array, 3, 0, 1, images.front().data());
  EXPECT_EQ(names(), "ABCDE");
}

TEST(RandomPivot, DrawsEveryPositionOfTheRangeAndNoOther) {
  struct Range {
    int64_t first, last;
  };
  for (Range range : {Range{1, 2}, Range{5, 9}, Range{0, 1'000'000}}) {
    PseudoRandom random;
    int64_t low = range.last, high = range.first;
    for (int i = 0; i < 20'000; ++i) {
      int64_t p = RandomPivot(random, range.first, range.last);
      ASSERT_GE(p, range.first);
      ASSERT_LE(p, range.last);
      low = std::min(low, p);
      high = std::max(high, p);
    }
    // 20,000 draws reach both ends of two or five positions with near certainty, but cannot be
    // expected to hit the ends of a range of 1,000,001.
    if (range.last - range.first < 10) {
      EXPECT_EQ(low, range.first);
      EXPECT_EQ(high, range.last);
    }
  }
}

TEST(SortCatalog, SortsALargeCatalogueOfMostlyIdenticalRecords) {
  // Nine records in ten are the same image; the rest are generated. A sort
  // that recursed once per equal record, or compared them all pairwise,
  // would not survive this size.
  const size_t kCount = 200'000;
  // Names starting with S fall into the same bucket as SAME.ZIP, so the copies have others to be
  // sorted among; those with G make a second bucket.
  const std::string generated = GeneratedCatalog(kCount / 10, "GS", 3);
  const std::string same = CatalogBytes({MakeRecord("SAME.ZIP", 5)});
  std::string catalog;
  catalog.reserve(kCount * kCatalogRecordLength);
  for (size_t i = 0; i < kCount; ++i) {
    if (i % 10 == 0) {
      catalog.append(generated, (i / 10) * kCatalogRecordLength,
                     kCatalogRecordLength);
    } else {
      catalog += same;
    }
  }
  TestProgram test;
  test.WriteFile(kCatalogFile, catalog);
  EXPECT_EQ(FirstDifferentRecord(RunSort(test), SortedBytes(catalog)), 0u);
}

}  // namespace
}  // namespace vorplex::testing
