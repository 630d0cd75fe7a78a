#include "shell/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace vorplex {
namespace {

struct IntegerCase {
  int32_t value;
  const char* text;
};

TEST(NumberText, IntegersHaveASignPositionAndNoLeadingZeros) {
  const IntegerCase cases[] = {
      {7, " 7"},
      {-12, "-12"},
      {0, " 0"},
      // Each digit count of the small whole numbers, at its edges.
      {9, " 9"},
      {10, " 10"},
      {99, " 99"},
      {100, " 100"},
      {1000, " 1000"},
      {1203, " 1203"},
      {9999, " 9999"},
      {10000, " 10000"},
      {32767, " 32767"},
      {-32768, "-32768"},
      {2147483647, " 2147483647"},
      {std::numeric_limits<int32_t>::min(), "-2147483648"},
  };
  for (const IntegerCase& c : cases) {
    EXPECT_EQ(NumberText(Number(c.value)), c.text) << c.value;
  }
  EXPECT_EQ(NumberText(Number(int16_t{-5})), "-5");
  EXPECT_EQ(NumberText(Number(int64_t{123456})), " 123456");
}

struct SingleCase {
  float value;
  const char* text;
};

TEST(NumberText, SinglePrecisionRules) {
  const SingleCase cases[] = {
      // Whole numbers up to seven digits read like integers.
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {7.0f, " 7"},
      {-12.0f, "-12"},
      {1234567.0f, " 1234567"},
      {9999999.0f, " 9999999"},
      // No zero before the point, no trailing zeros after it.
      {0.25f, " .25"},
      {-0.5f, "-.5"},
      {2.5f, " 2.5"},
      {1.1f, " 1.1"},
      {0.1f, " .1"},
      {1.0f / 3.0f, " .3333333"},
      {2.0f / 3.0f, " .6666667"},
      {123.456f, " 123.456"},
      {0.0000001f, " .0000001"},
      {0.0001234f, " .0001234"},
      // Eight or more digits before the point, or a last digit more than
      // seven places after it: scientific form.
      {10000000.0f, " 1E+07"},
      {-10000000.0f, "-1E+07"},
      {12345678.0f, " 1.234568E+07"},
      {1E-08f, " 1E-08"},
      {1.5E-08f, " 1.5E-08"},
      {0.00000012f, " 1.2E-07"},
      {0.00001234f, " 1.234E-05"},
      {1E+20f, " 1E+20"},
      {3.4028235E+38f, " 3.402823E+38"},
      // A dropped digit of 5 rounds up, also when it carries.
      {1234567.5f, " 1234568"},
      {1234566.5f, " 1234567"},
      {9999999.5f, " 1E+07"},
  };
  for (const SingleCase& c : cases) {
    EXPECT_EQ(NumberText(Number(c.value)), c.text) << c.value;
  }
}

}  // namespace
}  // namespace vorplex
