#include "shell/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vorplex {
namespace {

constexpr int kSignificantDigits = 7;

// The decimal digits of a single-precision magnitude rounded to seven
// significant digits (a dropped digit of 5 or more rounds up), trailing
// zeros removed, and the power of ten of the first digit.
struct RoundedDecimal {
  std::string digits;
  int exponent = 0;
};

RoundedDecimal RoundToSeven(float magnitude) {
  // A float's exact decimal expansion has fewer than 120 significant digits,
  // so this text is exact and the rounding sees the true dropped digit.
  char text[160];
  std::snprintf(text, sizeof text, "%.120e", static_cast<double>(magnitude));
  std::string all;
  const char* p = text;
  for (; *p != 'e'; ++p) {
    if (*p != '.') all.push_back(*p);
  }
  RoundedDecimal result;
  result.exponent = std::atoi(p + 1);
  result.digits = all.substr(0, kSignificantDigits);
  if (all[kSignificantDigits] >= '5') {
    int i = kSignificantDigits - 1;
    while (i >= 0 && result.digits[i] == '9') {
      result.digits[i] = '0';
      --i;
    }
    if (i >= 0) {
      ++result.digits[i];
    } else {
      result.digits.insert(0, 1, '1');
      result.digits.pop_back();
      ++result.exponent;
    }
  }
  while (result.digits.size() > 1 && result.digits.back() == '0') {
    result.digits.pop_back();
  }
  return result;
}

std::string ScientificText(const RoundedDecimal& number) {
  std::string text(1, number.digits[0]);
  if (number.digits.size() > 1) text += "." + number.digits.substr(1);
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "E%c%02d",
                number.exponent < 0 ? '-' : '+', std::abs(number.exponent));
  return text + exponent;
}

std::string FixedText(const RoundedDecimal& number) {
  const int places_before_point = number.exponent + 1;
  if (places_before_point <= 0) {
    return "." + std::string(-places_before_point, '0') + number.digits;
  }
  std::string text = number.digits;
  if (static_cast<int>(text.size()) <= places_before_point) {
    return text + std::string(places_before_point - text.size(), '0');
  }
  text.insert(places_before_point, 1, '.');
  return text;
}

std::string SingleText(float value) {
  const std::string sign = std::signbit(value) && value != 0 ? "-" : " ";
  if (std::isnan(value)) return " NaN";
  if (std::isinf(value)) return sign + "Inf";
  if (value == 0) return " 0";
  // Whole numbers of up to seven digits read exactly like integers.
  if (std::fabs(value) < 1e7f && value == std::trunc(value)) {
    const auto whole = static_cast<int32_t>(value);
    return (whole < 0 ? "" : " ") + std::to_string(whole);
  }
  const RoundedDecimal number = RoundToSeven(std::fabs(value));
  const int digits = static_cast<int>(number.digits.size());
  const int places_after_point = digits - 1 - number.exponent;
  if (number.exponent >= kSignificantDigits ||
      places_after_point > kSignificantDigits) {
    return sign + ScientificText(number);
  }
  return sign + FixedText(number);
}

// The two digits of 0 to 99, the tens in the low byte.
uint64_t DigitPair(uint64_t value) {
  static constexpr auto kPairs = [] {
    std::array<uint16_t, 100> pairs{};
    for (int i = 0; i < 100; ++i) {
      pairs[i] = static_cast<uint16_t>(('0' + i / 10) | ('0' + i % 10) << 8);
    }
    return pairs;
  }();
  return kPairs[value];
}

// A blank and the digits of 0 to 9999, without a branch on their count
// (disk numbers come in no predictable order), in one eight-byte store that
// a copy of eight bytes from the room can take straight from the store.
std::string_view SmallWholeText(int32_t value, NumberRoom& room) {
  const auto whole = static_cast<uint64_t>(value);
  const int digits = 1 + static_cast<int>(whole >= 10) +
                     static_cast<int>(whole >= 100) +
                     static_cast<int>(whole >= 1000);
  // The characters in memory order, low byte first: four digits, leading
  // zeros included, then those dropped by the shift.
  const uint64_t four = DigitPair(whole / 100) | DigitPair(whole % 100) << 16;
  const uint64_t text = ' ' | (four >> (8 * (4 - digits))) << 8;
  static_assert(std::endian::native == std::endian::little);
  std::memcpy(room.data(), &text, sizeof text);
  return std::string_view(room.data(), static_cast<size_t>(digits) + 1);
}

}  // namespace

std::string NumberText(const Number& number) {
  NumberRoom room;
  return std::string(NumberText(number, room));
}

std::string_view NumberText(const Number& number, NumberRoom& room) {
  if (number.is_single()) {
    const std::string text = SingleText(number.single());
    const size_t length = std::min(text.size(), room.size() - 1);
    std::memcpy(room.data(), text.data(), length);
    return std::string_view(room.data(), length);
  }
  const int32_t value = number.integer();
  if (value >= 0 && value < 10000) return SmallWholeText(value, room);
  char* start = room.data();
  if (value >= 0) *start++ = ' ';
  const char* end = std::to_chars(start, room.data() + room.size(), value).ptr;
  return std::string_view(room.data(), static_cast<size_t>(end - room.data()));
}

}  // namespace vorplex
