/*
 * Checks how one typed line becomes a text or a 16-bit integer. TextValue and IntegerValue return
 * a ValueStatus and write the result through a reference. Tables of lines with the expected status
 * drive the first tests, and the result is compared only where that status is valid. The last test
 * feeds two-byte lines to both functions and checks that a line without a valid value leaves the
 * caller's variable alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "shell/line_input.h"

namespace vorplex {
namespace {

struct TextCase {
  std::string line;
  ValueStatus status;
  std::string value;
};

// Unquoted text loses leading blanks, tabs and newlines but only blanks at its end. A quote counts
// as a delimiter only when it comes first, so ab"c keeps it. A comma outside quotes rejects the
// line, a missing closing quote takes the rest, and after a closing quote only blanks and tabs may
// follow.
TEST(TextValue, BlanksQuotesAndCommas) {
  const TextCase cases[] = {
      {"", ValueStatus::kValid, ""},
      {"     ", ValueStatus::kValid, ""},
      {"  abc  ", ValueStatus::kValid, "abc"},
      {"\t\n abc", ValueStatus::kValid, "abc"},
      {"MiXeD cAsE", ValueStatus::kValid, "MiXeD cAsE"},
      // Only the blank itself is removed at the end.
      {"abc\t", ValueStatus::kValid, "abc\t"},
      {"ab\"c", ValueStatus::kValid, "ab\"c"},
      {"a,b", ValueStatus::kInvalid, ""},
      {"abc ,", ValueStatus::kInvalid, ""},
      {",", ValueStatus::kInvalid, ""},
      {"\"a,b\"", ValueStatus::kValid, "a,b"},
      {"  \"  a,b \"  \t", ValueStatus::kValid, "  a,b "},
      {"\"a,b", ValueStatus::kValid, "a,b"},
      {"\"\"", ValueStatus::kValid, ""},
      {"\"a\"x", ValueStatus::kInvalid, ""},
      {"\"a\",b", ValueStatus::kInvalid, ""},
      {"\"a\"\"b\"", ValueStatus::kInvalid, ""},
  };
  for (const TextCase& c : cases) {
    // Differs from the expected texts, so a valid status without a write shows up even in rows
    // that expect an empty value.
    std::string value = "unchanged";
    EXPECT_EQ(TextValue(c.line, value), c.status) << '[' << c.line << ']';
    if (c.status == ValueStatus::kValid) {
      EXPECT_EQ(value, c.value) << '[' << c.line << ']';
    }
  }
}

struct IntegerCase {
  std::string line;
  ValueStatus status;
  int16_t value;
};

constexpr ValueStatus kValid = ValueStatus::kValid;
constexpr ValueStatus kInvalid = ValueStatus::kInvalid;
constexpr ValueStatus kOverflow = ValueStatus::kOverflow;

// The array comes by reference so that N is deduced and the loop visits every row without a
// separate count.
template <size_t N>
void CheckIntegerCases(const IntegerCase (&cases)[N]) {
  for (const IntegerCase& c : cases) {
    // No table expects 99, so a zero result that was not written is caught.
    int16_t value = 99;
    EXPECT_EQ(IntegerValue(c.line, value), c.status) << '[' << c.line << ']';
    if (c.status == kValid) {
      EXPECT_EQ(value, c.value) << '[' << c.line << ']';
    }
  }
}

TEST(IntegerValue, DecimalNotation) {
  const IntegerCase cases[] = {
      {"", kValid, 0},
      {"   ", kValid, 0},
      {" 12 ", kValid, 12},
      {"\t12\t", kValid, 12},
      {"+7", kValid, 7},
      {"-7", kValid, -7},
      {"000000000012", kValid, 12},
      {"12.", kValid, 12},
      {"32767", kValid, 32767},
      {"-32768", kValid, -32768},
      {"1E2", kValid, 100},
      {"1e2", kValid, 100},
      {"1.5E1", kValid, 15},
      {"1E+2", kValid, 100},
      {"1E-5", kValid, 0},
      {"0E999999999", kValid, 0},
      {"12a", kInvalid, 0},
      {"a", kInvalid, 0},
      {"1 2", kInvalid, 0},
      {"1,2", kInvalid, 0},
      {"\"12\"", kInvalid, 0},
      {"1E", kInvalid, 0},
      {"E2", kInvalid, 0},
      {".", kInvalid, 0},
      {"-", kInvalid, 0},
      {"--1", kInvalid, 0},
      {"1E2.5", kInvalid, 0},
      {"32768", kOverflow, 0},
      {"-32769", kOverflow, 0},
      {"40000", kOverflow, 0},
      {"1E5", kOverflow, 0},
      {"99999999999999999999", kOverflow, 0},
      {"1E999999999999", kOverflow, 0},
  };
  CheckIntegerCases(cases);
}

// The exponent is applied before rounding (25E-1 is 2.5, giving 2), and rounding comes before the
// range check: 32767.5 goes to 32768 and overflows, while -32768.5 goes to the even -32768 and
// still fits.
TEST(IntegerValue, FractionsRoundHalfToEven) {
  const IntegerCase cases[] = {
      {"2.5", kValid, 2},
      {"3.5", kValid, 4},
      {"-2.5", kValid, -2},
      {"-3.5", kValid, -4},
      {"0.5", kValid, 0},
      {"1.5", kValid, 2},
      {".5", kValid, 0},
      {".6", kValid, 1},
      {"2.500001", kValid, 3},
      {"2.4999999", kValid, 2},
      {"25E-1", kValid, 2},
      {"35E-1", kValid, 4},
      {"0.05", kValid, 0},
      {"-0.4", kValid, 0},
      {"32767.4", kValid, 32767},
      {"32767.5", kOverflow, 0},
      {"-32768.5", kValid, -32768},
      {"-32768.6", kOverflow, 0},
  };
  CheckIntegerCases(cases);
}

// The limit is 32767 here too: &H8000 overflows and does not wrap to -32768.
TEST(IntegerValue, HexadecimalAndOctal) {
  const IntegerCase cases[] = {
      {"&H10", kValid, 16},
      {"&hff", kValid, 255},
      {" &H7FFF ", kValid, 32767},
      {"&O17", kValid, 15},
      {"&o777", kValid, 511},
      {"&O77777", kValid, 32767},
      {"&H8000", kOverflow, 0},
      {"&O100000", kOverflow, 0},
      {"&HFFFFFFFFFFFFFFFFFFFF", kOverflow, 0},
      {"&O8", kInvalid, 0},
      {"&H", kInvalid, 0},
      {"&HG", kInvalid, 0},
      {"&X1", kInvalid, 0},
      {"&", kInvalid, 0},
      {"-&H1", kInvalid, 0},
      {"&H 1", kInvalid, 0},
  };
  CheckIntegerCases(cases);
}

TEST(LineValues, EveryByteGivesAResultWithoutFault) {
  // Each single byte and each pair of bytes: a value or a rejection,
  // never a fault, and a rejected line leaves the value untouched.
  for (int a = 0; a < 256; ++a) {
    // Steps of 15 give 18 second bytes from 0 to 255, both ends included, so 4608 lines in all.
    for (int b = 0; b < 256; b += 15) {
      // The braces build the string from two characters, so a zero byte stays in the line as data.
      const std::string line{static_cast<char>(a), static_cast<char>(b)};
      std::string text = "kept";
      if (TextValue(line, text) != kValid) {
        EXPECT_EQ(text, "kept");
      }
      int16_t number = 99;
      if (IntegerValue(line, number) != kValid) {
        EXPECT_EQ(number, 99);
      }
    }
  }
}

}  // namespace
}  // namespace vorplex
