#include "catalog/duplicate_pairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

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
  TestProgram test;
  test.WriteCatalog(records);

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
  std::vector<FoundPair> found;
  ScanDuplicatePairs(test.program.files(), [&](const DuplicatePair& pair) {
    found.push_back({std::string(FieldView(pair.first.file_name)),
                     std::string(FieldView(pair.second.file_name)),
                     std::string(pair.note)});
  });
  ASSERT_GT(expected.size(), 1000u);
  EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace vorplex::testing
