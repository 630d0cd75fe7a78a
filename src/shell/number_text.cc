/*
 * Formats numbers for printing, with a blank or a minus sign in front. Integers are written
 * straight into the caller's room. Single-precision values go through SingleText, which prints
 * small whole numbers as integers and otherwise rounds to seven digits before choosing fixed or
 * scientific form.
 */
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
  // Rounding up carries through nines: 1E12 is stored as 999999995904, whose first seven digits
  // are all 9 and whose eighth is 9 too.
  if (all[kSignificantDigits] >= '5') {
    int i = kSignificantDigits - 1;
    while (i >= 0 && result.digits[i] == '9') {
      result.digits[i] = '0';
      --i;
    }
    if (i >= 0) {
      ++result.digits[i];
    } else {
      // All seven digits became 0, so a 1 goes in front and one zero is dropped; the length stays
      // seven and the exponent grows, from 11 to 12 for 1E12.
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
  // Zero or less means the first digit follows the point: .025 has digits 25 and exponent -2, so
  // one zero is put before them.
  const int places_before_point = number.exponent + 1;
  if (places_before_point <= 0) {
    return "." + std::string(-places_before_point, '0') + number.digits;
  }
  std::string text = number.digits;
  // Removed trailing zeros are restored here: 1000000.0625 rounds to the single digit 1 with
  // exponent 6 and prints as 1000000.
  if (static_cast<int>(text.size()) <= places_before_point) {
    return text + std::string(places_before_point - text.size(), '0');
  }
  text.insert(places_before_point, 1, '.');
  return text;
}

std::string SingleText(float value) {
  // Negative zero gets a blank, not a minus sign.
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
  // Fixed form would need this many decimals: .001 needs 3 and stays fixed, while .01234567 needs
  // 8 and becomes 1.234567E-02.
  const int places_after_point = digits - 1 - number.exponent;
  if (number.exponent >= kSignificantDigits ||
      places_after_point > kSignificantDigits) {
    return sign + ScientificText(number);
  }
  return sign + FixedText(number);
}

}  // namespace

std::string NumberText(const Number& number) {
  // The view points into this local room, so the text is copied before the room goes away.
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
  if (value >= 0 && value < 10000) {
    room[0] = ' ';
    // PutShortWhole stores eight bytes whatever the length, which the room allows; only the digits
    // it counts enter the view.
    const size_t digits =
        PutShortWhole(room.data() + 1, static_cast<uint32_t>(value));
    return std::string_view(room.data(), digits + 1);
  }
  char* start = room.data();
  // A negative number gets its minus sign from to_chars.
  if (value >= 0) *start++ = ' ';
  const char* end = std::to_chars(start, room.data() + room.size(), value).ptr;
  return std::string_view(room.data(), static_cast<size_t>(end - room.data()));
}

}  // namespace vorplex
