#include "catalog/duplicate_pairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace vorplex::testing
