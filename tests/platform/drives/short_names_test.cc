/*
 * Checks how a list of host file names becomes unique eight-dot-three names, and which names count
 * as short already. Two tables drive two parameterised tests, one comparing whole lists and the
 * other single answers. Whole lists are needed because the alias of one name depends on the others
 * beside it.
 */
#include "platform/drives/short_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/param_name.h"

namespace vorplex {
namespace {

// The two lists run in parallel: listed[i] is the short name expected for names[i]. The names must
// not be empty, since the first one also names the test.
struct AliasCase {
  std::vector<std::string> names;
  std::vector<std::string> listed;
  friend void PrintTo(const AliasCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.names);
  }
};

class ShortNameListing : public ::testing::TestWithParam<AliasCase> {};

TEST_P(ShortNameListing, GivesEachFileOneUniqueName) {
  EXPECT_EQ(ShortNames(GetParam().names), GetParam().listed);
}

// Counts from 1 to count inclusive, so a count of 10 brings in the first two-digit number.
std::vector<std::string> Series(const std::string& stem, int count,
                                const std::string& suffix) {
  std::vector<std::string> names;
  for (int n = 1; n <= count; ++n) {
    names.push_back(stem + std::to_string(n) + suffix);
  }
  return names;
}

// Only the last dot starts an extension; earlier dots are dropped, while other unfit characters
// become "_", so "x.y.z" gives XY~1.Z. The stem shrinks as the number grows: LONGNA~9 fills eight
// characters, so the tenth alias is LONGN~10.
INSTANTIATE_TEST_SUITE_P(
    Names, ShortNameListing,
    ::testing::Values(
        AliasCase{{"readme.txt", "Notes", "GO.BAT"},
                  {"README.TXT", "NOTES", "GO.BAT"}},
        AliasCase{{"A long file name.txt"}, {"ALONGF~1.TXT"}},
        AliasCase{{"report.html", "longname1.txt", "longname2.txt"},
                  {"REPORT~1.HTM", "LONGNA~1.TXT", "LONGNA~2.TXT"}},
        AliasCase{{"archive.tar.gz", "x.y.z", "a+b=c.txt", "name."},
                  {"ARCHIV~1.GZ", "XY~1.Z", "A_B_C~1.TXT", "NAME~1"}},
        // Bytes outside the short-name set, such as UTF-8, become "_".
        AliasCase{{"caf\xC3\xA9.txt", "\xC3\xA9.txt"},
                  {"CAF__~1.TXT", "__~1.TXT"}},
        // Names that differ only in case: the first keeps the name.
        AliasCase{{"README.TXT", "readme.txt", "ReadMe.Txt"},
                  {"README.TXT", "README~1.TXT", "README~2.TXT"}},
        // A real name is never taken by an alias, even a later one.
        AliasCase{{"longnames.txt", "LONGNA~1.TXT"},
                  {"LONGNA~2.TXT", "LONGNA~1.TXT"}},
        AliasCase{
            Series("longname", 10, ".txt"),
            {"LONGNA~1.TXT", "LONGNA~2.TXT", "LONGNA~3.TXT", "LONGNA~4.TXT",
             "LONGNA~5.TXT", "LONGNA~6.TXT", "LONGNA~7.TXT", "LONGNA~8.TXT",
             "LONGNA~9.TXT", "LONGN~10.TXT"}}),
    [](const auto& param_info) {
      return testing::ParamName(param_info.param.names.front());
    });

struct ValidityCase {
  const char* name;
  bool valid;
  friend void PrintTo(const ValidityCase& c, std::ostream* os) {
    *os << '"' << c.name << '"';
  }
};

class ShortNameValidity : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(ShortNameValidity, AcceptsOnlyEightDotThree) {
  EXPECT_EQ(IsShortName(GetParam().name), GetParam().valid) << GetParam().name;
}

// Several cases sit on the limits: ABCDEFGH.IJK has exactly eight and three characters, ABCDEFGHI
// has nine and A.BCDE has four after the dot. A dot needs characters on both sides, and lower case
// is refused.
INSTANTIATE_TEST_SUITE_P(
    Names, ShortNameValidity,
    ::testing::Values(ValidityCase{"A", true},
                      ValidityCase{"ABCDEFGH.IJK", true},
                      ValidityCase{"$#&'()-@.^_`", true},
                      ValidityCase{"{}~!%", true},
                      ValidityCase{"ABCDEFGHI", false},
                      ValidityCase{"A.BCDE", false}, ValidityCase{"A.", false},
                      ValidityCase{".A", false}, ValidityCase{"A.B.C", false},
                      ValidityCase{"A B", false}, ValidityCase{"a", false},
                      ValidityCase{"A+B", false}, ValidityCase{"", false}),
    [](const auto& param_info) {
      // GoogleTest needs distinct names within a suite; the prefix keeps valid and invalid cases
      // apart.
      return (param_info.param.valid ? "Valid_" : "Invalid_") +
             testing::ParamName(param_info.param.name);
    });

}  // namespace
}  // namespace vorplex
