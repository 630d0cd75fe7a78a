#include "catalog/duplicate_pairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "catalog/pending_sort.h"
#include "support/forwarding_host_files.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

// The base name as the finder defines it: the name with its trailing blanks
// left off, less its last three characters unless it has fewer.
std::string BaseOf(const std::string& padded) {
  std::string trimmed = padded.substr(0, padded.find_last_not_of(' ') + 1);
  return trimmed.size() < 3 ? trimmed : trimmed.substr(0, trimmed.size() - 3);
}

struct FoundPair {
  std::string first;
  std::string second;
  std::string note;
  bool operator==(const FoundPair&) const = default;
};

// A program and the reads its scan asks for.
struct ScanningProgram {
  std::unique_ptr<TestProgram> program;
  PairScanReads reads;
};

std::vector<FoundPair> ScanPairs(const ScanningProgram& test) {
  std::vector<FoundPair> found;
  ScanDuplicatePairs(
      test.program->program.files(), test.reads,
      [&](const DuplicatePair& pair) {
        found.push_back({std::string(FieldView(pair.first.file_name)),
                         std::string(FieldView(pair.second.file_name)),
                         std::string(pair.note)});
      });
  return found;
}

// The catalogue as the host's cache shows it, read in blocks where the
// host gives no view, and read in blocks when asked.
std::vector<ScanningProgram> EveryRead() {
  std::vector<ScanningProgram> programs;
  programs.push_back(
      {std::make_unique<TestProgram>(), PairScanReads::kWhereCached});
  programs.push_back(
      {std::make_unique<TestProgram>(
           [](std::unique_ptr<HostFiles> real, const std::string&) {
             return std::make_unique<ForwardingHostFiles>(std::move(real));
           }),
       PairScanReads::kWhereCached});
  programs.push_back(
      {std::make_unique<TestProgram>(), PairScanReads::kInBlocks});
  return programs;
}

// Sorted names over a few characters, blanks inside and at the end among
// them, so that neighbours share long beginnings: the pairs found must be
// those of the definition, for every length of base name.
TEST(ScanDuplicatePairs, FindsThePairsOfTheBaseNameDefinition) {
  std::mt19937 random(7);
  // Mostly A and B, some blanks and one byte above 127; half the names
  // fill all twelve places.
  const std::string alphabet = "AAAAAAAAABBBBBBBB \xA0";
  std::vector<std::string> names;
  for (int i = 0; i < 6000; ++i) {
    std::string name(12, ' ');
    const size_t length = random() % 2 == 0 ? 12 : random() % 12;
    for (size_t at = 0; at < length; ++at) {
      name[at] = alphabet[random() % alphabet.size()];
    }
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  std::vector<CatalogRecord> records;
  for (const std::string& name : names) {
    records.push_back(MakeRecord(name, static_cast<int16_t>(random() % 3)));
  }

  std::vector<FoundPair> expected;
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    const std::string base1 = BaseOf(names[i]);
    if (base1 != BaseOf(names[i + 1])) continue;
    std::string note;
    if (records[i].disk_number == records[i + 1].disk_number) {
      note = "POSSIBLE ERROR";
    } else if (names[i][base1.size()] == 'A' &&
               names[i + 1][base1.size()] == 'A') {
      note = "POSSIBLE ARJ FILE";
    }
    expected.push_back({names[i], names[i + 1], note});
  }
  ASSERT_GT(expected.size(), 1000u);
  for (const ScanningProgram& test : EveryRead()) {
    test.program->WriteCatalog(records);
    EXPECT_EQ(ScanPairs(test), expected);
  }
}

// Two neighbours pair where their base names agree: at each length of
// name, with blanks and bytes above 127 inside, and with the note of the
// character after the base.
TEST(ScanDuplicatePairs, PairsNamesOfEveryLength) {
  struct Case {
    std::string first;
    std::string second;
    bool pairs;
    std::string note;
  };
  const std::string arj = "POSSIBLE ARJ FILE";
  for (const Case& c :
       std::vector<Case>{{"", "", true, ""},
                         {"", "ABC", true, ""},
                         {"", "A", false, ""},
                         {"A", "A.X", false, ""},
                         {"A", "AXYZ", true, ""},
                         {"AB", "ABXYZ", true, ""},
                         {"AB", "AB.X", false, ""},
                         {"ABCD", "AXYZ", true, ""},
                         {"ABCDEFG", "ABCDEFG.1", false, ""},
                         {"ABCDEFGH", "ABCDEXYZ", true, ""},
                         {"ABCDEFGH.A1", "ABCDEFGH.A2", true, ""},
                         {"ABCDEFGH.ZI", "ABCDEFGH.ZIP", false, ""},
                         {"ABCDEFGH.A01", "ABCDEFGH.A02", true, arj},
                         {"ABCDEFGHA01", "ABCDEFGHA02", true, arj},
                         {"AB  CD.ZIP", "AB  CD.EXE", true, ""},
                         {"AB  CD.ZIP", "AB CD.EXE", false, ""},
                         {"\xC1\xC2.ZIP", "\xC1\xC2.EXE", true, ""},
                         {"\xC1\xC2.ZIP", "\xC1\xC3.ZIP", false, ""}}) {
    SCOPED_TRACE(c.first + "|" + c.second);
    for (const ScanningProgram& test : EveryRead()) {
      test.program->WriteCatalog(
          {MakeRecord(c.first, 1), MakeRecord(c.second, 2)});
      const std::vector<FoundPair> found = ScanPairs(test);
      ASSERT_EQ(found.size(), c.pairs ? 1u : 0u);
      if (c.pairs) {
        EXPECT_EQ(found[0].note, c.note);
      }
    }
  }
}

// The bytes after the last whole record read as a record padded with zero
// bytes, which pairs with the last record where their base names agree.
TEST(ScanDuplicatePairs, TheLastRecordMeetsTheBytesAfterIt) {
  const std::string zeros(12, '\0');
  struct Case {
    std::string last_name;
    std::string after;
    bool pairs;
  };
  for (const Case& c : std::vector<Case>{{"ABCDEFGH.ZIP", "", false},
                                         {"ABCDEFGH.ZIP", "ABCDEFGH.EXE", true},
                                         {zeros, "", true},
                                         {zeros, "ABC", false}}) {
    const CatalogImage image = MakeRecord(c.last_name, 3).Encode();
    for (const ScanningProgram& test : EveryRead()) {
      test.program->WriteFile(
          kCatalogFile, std::string(image.begin(), image.end()) + c.after);
      const std::vector<FoundPair> found = ScanPairs(test);
      ASSERT_EQ(found.size(), c.pairs ? 1u : 0u) << c.after;
      if (c.pairs) {
        EXPECT_EQ(found[0].first, c.last_name);
      }
    }
  }
}

// A pair as text: the names, disk numbers and note, and the item number
// where it is given.
std::string PairText(const DuplicatePair& pair, int64_t item = 0) {
  return std::to_string(item) + "|" +
         std::string(FieldView(pair.first.file_name)) + "|" +
         std::to_string(pair.first.disk_number) + "|" +
         std::string(FieldView(pair.second.file_name)) + "|" +
         std::to_string(pair.second.disk_number) + "|" +
         std::string(pair.note) + "\n";
}

// The pairs a sort finds as it goes are those a scan of the sorted copy
// finds: across buckets (names of three characters and fewer share the
// empty base whatever their first byte), in every bucket of the written
// order (bytes below '!' come last), and with the zero record after the
// last; with the catalogue viewed and read in, the lines written in runs
// of every length.
TEST(SortedPairs, AreThoseOfAScanOfTheSortedCopy) {
  const std::string zeros(12, '\0');
  std::mt19937 random(11);
  // First bytes from every part of the bucket order, then mostly A and B.
  const std::string first_bytes = std::string("!0AZ_\x81 ") + '\0';
  const std::string alphabet = "AAAABBBB .";
  std::vector<CatalogRecord> mixed;
  for (int i = 0; i < 3000; ++i) {
    std::string name(12, ' ');
    const size_t length = random() % 3 == 0 ? 1 + random() % 3 : 12;
    name[0] = first_bytes[random() % first_bytes.size()];
    for (size_t at = 1; at < length; ++at) {
      name[at] = alphabet[random() % alphabet.size()];
    }
    mixed.push_back(MakeRecord(name, static_cast<int16_t>(random() % 4 - 2)));
  }
  // The zero name alone in the last bucket (those below '!' come last)
  // meets the zero record.
  std::vector<CatalogRecord> last_is_zero;
  for (const CatalogRecord& record : mixed) {
    if (record.file_name[0] >= '!') last_is_zero.push_back(record);
  }
  last_is_zero.push_back(MakeRecord(zeros, 5));
  // One name on many disks: a pair across the runs in which the sorted
  // copy is written.
  std::vector<CatalogRecord> one_name;
  for (int16_t disk = 0; disk < 5000; ++disk) {
    one_name.push_back(MakeRecord("SAME.ZIP", disk));
  }
  // Names of every length from none to twelve characters, blanks, zero
  // bytes and bytes above 127 inside them, with disk numbers that differ in
  // one byte only.
  std::vector<CatalogRecord> every_length;
  const std::string inner_bytes = std::string("AAAB \xC1.") + '\0';
  const int16_t disks[] = {1, 256, 257};
  for (int i = 0; i < 3000; ++i) {
    std::string name(12, ' ');
    const size_t length = random() % 13;
    for (size_t at = 0; at < length; ++at) {
      name[at] = at == 0 ? first_bytes[random() % first_bytes.size()]
                         : inner_bytes[random() % inner_bytes.size()];
    }
    every_length.push_back(MakeRecord(name, disks[random() % 3]));
  }
  const std::vector<std::vector<CatalogRecord>> catalogues = {
      mixed,
      one_name,
      last_is_zero,
      every_length,
      // Pairs at the first and last places of their buckets, one of them a
      // bucket of two.
      {MakeRecord("PROG.A01", 1), MakeRecord("PROG.A02", 2),
       MakeRecord("PROGRAM.EXE", 3), MakeRecord("PROGRAM1.EXE", 1),
       MakeRecord("PROGRAM1.ZIP", 257), MakeRecord("QQ.ZIP", 1),
       MakeRecord("QQ.ZIP", 1)},
      {MakeRecord("ABC", 1)},
      // Names of three characters in four buckets: three pairs across.
      {MakeRecord("_..", 1), MakeRecord("XYZ", 1), MakeRecord("ABC", 2),
       MakeRecord("0AB", 3)},
      {MakeRecord(zeros, 1)},
      // Two records in each bucket, each of a disk of its own: the pairs
      // across buckets and with the zero record show the disks of a
      // bucket's first and last record.
      {MakeRecord("AAA", 1), MakeRecord("ABC", 2), MakeRecord("BAA", 3),
       MakeRecord("BXY", 4), MakeRecord(zeros, 7),
       MakeRecord(zeros.substr(0, 9) + "ABC", 8)},
      {MakeRecord("B.ZIP", 1), MakeRecord("A.ZIP", 1), MakeRecord("A.ARJ", 2)},
      {}};
  for (const std::vector<CatalogRecord>& records : catalogues) {
    // Runs of every length on workers, and on the calling thread alone.
    for (const auto& [run_pairs, threads] :
         std::vector<std::pair<int64_t, int>>{
             {1, 0}, {2, 0}, {7, 0}, {7, 1}, {100000, 0}}) {
      for (const ScanningProgram& test : EveryRead()) {
        if (test.reads == PairScanReads::kInBlocks) continue;
        SCOPED_TRACE(std::to_string(records.size()) + " records, runs of " +
                     std::to_string(run_pairs) + " on " +
                     std::to_string(threads) + " threads");
        test.program->WriteCatalog(records);
        const FlagText flag = NewFlagText();
        test.program->WriteFile(kResortFlagFile,
                                std::string(flag.begin(), flag.end()));
        Session& program = test.program->program;
        SortedPairs pairs;
        NoSortProgress progress;
        ASSERT_TRUE(SortWhenFlagged(
            program.files(), program.random(), progress, [] {}, &pairs));
        ASSERT_TRUE(pairs.Complete());
        std::string from_sort;
        ASSERT_TRUE(pairs.PutLines(PairRunOutput{
            .run_pairs = run_pairs,
            .room_per_pair = 200,
            .write =
                [](char* out, int64_t item, const DuplicatePair& pair) {
                  const std::string text = PairText(pair, item);
                  return std::copy(text.begin(), text.end(), out);
                },
            .put =
                [&](std::string_view lines) {
                  from_sort += lines;
                  return true;
                },
            .threads = threads,
        }));
        std::string from_scan;
        int64_t item = 0;
        ScanDuplicatePairs(program.files(), test.reads,
                           [&](const DuplicatePair& pair) {
                             from_scan += PairText(pair, ++item);
                           });
        EXPECT_EQ(from_sort, from_scan);
        if (records.size() == 4 || records.size() == 7) {
          EXPECT_EQ(item, 3);
        }
        if (records.size() > 1000) {
          EXPECT_GT(item, 500);
        }
      }
    }
  }
}

// A put that refuses ends the lines there.
TEST(SortedPairs, StopWhereThePutRefuses) {
  TestProgram test;
  std::vector<CatalogRecord> records;
  for (int i = 0; i < 40; ++i) records.push_back(MakeRecord("SAME.ZIP", 1));
  test.WriteCatalog(records);
  const FlagText flag = NewFlagText();
  test.WriteFile(kResortFlagFile, std::string(flag.begin(), flag.end()));
  SortedPairs pairs;
  NoSortProgress progress;
  ASSERT_TRUE(SortWhenFlagged(
      test.program.files(), test.program.random(), progress, [] {}, &pairs));
  int puts = 0;
  EXPECT_FALSE(pairs.PutLines(PairRunOutput{
      .run_pairs = 3,
      .room_per_pair = 200,
      .write = [](char* out, int64_t, const DuplicatePair&) { return out; },
      .put = [&](std::string_view) { return ++puts < 4; },
  }));
  EXPECT_EQ(puts, 4);
}

}  // namespace
}  // namespace vorplex::testing
