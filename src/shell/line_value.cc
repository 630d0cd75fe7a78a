// The value rules of a typed line: the text value and the 16-bit integer
// value.
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/line_input.h"

namespace vorplex {
namespace {

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

bool OnlyBlanksAndTabsFrom(std::string_view line, size_t position) {
  for (size_t i = position; i < line.size(); ++i) {
    if (!IsBlankOrTab(line[i])) return false;
  }
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int OctalDigit(char c) { return c >= '0' && c <= '7' ? c - '0' : -1; }

// Far beyond the 16-bit range; keeps the arithmetic from overflowing.
constexpr int64_t kHuge = int64_t{1} << 40;

// &H or &O digits after the prefix; kInvalid when there are none or any
// other character is among them.
ValueStatus RadixValue(std::string_view digits, int radix, int16_t& value) {
  if (digits.empty()) return ValueStatus::kInvalid;
  int64_t magnitude = 0;
  for (char c : digits) {
    const int digit = radix == 16 ? HexDigit(c) : OctalDigit(c);
    if (digit < 0) return ValueStatus::kInvalid;
    magnitude = magnitude * radix + digit;
    // Capping instead of returning lets the loop check the remaining characters, so a bad one
    // still gives kInvalid after a very long run of digits.
    if (magnitude > kHuge) magnitude = kHuge;
  }
  // The digits are a plain magnitude, not a bit pattern: &H7FFF gives 32767, while &HFFFF is 65535
  // and overflows.
  if (magnitude > INT16_MAX) return ValueStatus::kOverflow;
  value = static_cast<int16_t>(magnitude);
  return ValueStatus::kValid;
}

// Decimal notation: sign, digits, point and fraction, exponent. The value is
// taken exactly from its digits and rounded half to even.
ValueStatus DecimalValue(std::string_view number, int16_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < number.size() && (number[i] == '+' || number[i] == '-')) {
    negative = number[i] == '-';
    ++i;
  }
  std::string digits;  // every mantissa digit, the point left out
  int fraction_digits = 0;
  while (i < number.size() && IsDigit(number[i])) digits.push_back(number[i++]);
  if (i < number.size() && number[i] == '.') {
    ++i;
    while (i < number.size() && IsDigit(number[i])) {
      digits.push_back(number[i++]);
      ++fraction_digits;
    }
  }
  // Digits on one side of the point are enough, as in ".5" or "5."; a sign or a point alone is
  // rejected.
  if (digits.empty()) return ValueStatus::kInvalid;
  int64_t exponent = 0;
  if (i < number.size() && (number[i] == 'E' || number[i] == 'e')) {
    ++i;
    bool exponent_negative = false;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) {
      exponent_negative = number[i] == '-';
      ++i;
    }
    if (i == number.size() || !IsDigit(number[i])) return ValueStatus::kInvalid;
    while (i < number.size() && IsDigit(number[i])) {
      exponent = exponent * 10 + (number[i++] - '0');
      // The cap prevents overflow and is still far larger than the digit count of a typed line, so
      // it cannot change the outcome.
      if (exponent > 100000) exponent = 100000;
    }
    if (exponent_negative) exponent = -exponent;
  }
  if (i != number.size()) return ValueStatus::kInvalid;

  // Zero is settled before the size test, so "0E99" gives 0 and not an overflow. From here on the
  // first digit is not zero, which the count of integer digits relies on.
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    value = 0;
    return ValueStatus::kValid;
  }
  digits.erase(0, first);
  // value = digits * 10^scale
  const int64_t scale = exponent - fraction_digits;
  // How many digits stand before the point once the exponent is applied: "12.5E1" has digits 125
  // and scale 0, giving 3; ".05" has digit 5 and scale -2, giving -1.
  const int64_t integer_digits = static_cast<int64_t>(digits.size()) + scale;
  // Seven integer digits without a leading zero mean at least 1000000. Leaving here also keeps the
  // loop below short for a huge exponent.
  if (integer_digits > 6) return ValueStatus::kOverflow;

  int64_t whole = 0;
  for (int64_t k = 0; k < integer_digits; ++k) {
    // "12E2" has four integer digits but only two stored ones; zeros supply the rest and give
    // 1200.
    const char c = k < static_cast<int64_t>(digits.size()) ? digits[k] : '0';
    whole = whole * 10 + (c - '0');
  }
  // The fraction compared with one half.
  const int64_t fraction_start = integer_digits < 0 ? 0 : integer_digits;
  int half_comparison = -1;  // below, at or above one half: -1, 0, 1
  if (integer_digits == 0 ||
      (integer_digits > 0 &&
       fraction_start < static_cast<int64_t>(digits.size()))) {
    const char leading = digits[fraction_start];
    if (leading > '5') {
      half_comparison = 1;
    } else if (leading == '5') {
      // A leading 5 is exactly one half only when nothing but zeros follows: 2.5 is a tie, 2.51
      // lies above it.
      const bool more = digits.find_first_not_of('0', fraction_start + 1) !=
                        std::string::npos;
      half_comparison = more ? 1 : 0;
    }
  }
  // integer_digits < 0: the value is below 0.1, so below one half.
  if (half_comparison > 0 || (half_comparison == 0 && whole % 2 == 1)) {
    ++whole;
  }
  const int64_t result = negative ? -whole : whole;
  // The range is tested after rounding and with the sign: 32767.5 becomes 32768 and overflows,
  // while -32768.5 becomes -32768 and is valid.
  if (result < INT16_MIN || result > INT16_MAX) return ValueStatus::kOverflow;
  value = static_cast<int16_t>(result);
  return ValueStatus::kValid;
}

}  // namespace

// Quotes keep commas and outer blanks as part of the text. The value is written only when kValid
// is returned.
ValueStatus TextValue(std::string_view line, std::string& value) {
  size_t start = 0;
  while (start < line.size() &&
         (IsBlankOrTab(line[start]) || line[start] == '\n')) {
    ++start;
  }
  if (start < line.size() && line[start] == '"') {
    const size_t close = line.find('"', start + 1);
    if (close == std::string_view::npos) {
      // Without a closing quote everything after the opening one is taken, trailing blanks
      // included.
      value = std::string(line.substr(start + 1));
      return ValueStatus::kValid;
    }
    if (!OnlyBlanksAndTabsFrom(line, close + 1)) return ValueStatus::kInvalid;
    value = std::string(line.substr(start + 1, close - start - 1));
    return ValueStatus::kValid;
  }
  if (line.find(',', start) != std::string_view::npos) {
    return ValueStatus::kInvalid;
  }
  // Only blanks are cut from the end; a trailing tab stays in the value.
  std::string_view rest = line.substr(start);
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  value = std::string(rest);
  return ValueStatus::kValid;
}

ValueStatus IntegerValue(std::string_view line, int16_t& value) {
  size_t first = 0;
  while (first < line.size() && IsBlankOrTab(line[first])) ++first;
  size_t end = line.size();
  while (end > first && IsBlankOrTab(line[end - 1])) --end;
  const std::string_view number = line.substr(first, end - first);
  if (number.empty()) {
    value = 0;
    return ValueStatus::kValid;
  }
  // A lone "&" or a signed prefix such as "-&H1" goes on to DecimalValue, which finds no digits
  // and rejects it.
  if (number.size() >= 2 && number[0] == '&') {
    if (number[1] == 'H' || number[1] == 'h') {
      return RadixValue(number.substr(2), 16, value);
    }
    if (number[1] == 'O' || number[1] == 'o') {
      return RadixValue(number.substr(2), 8, value);
    }
    return ValueStatus::kInvalid;
  }
  return DecimalValue(number, value);
}

}  // namespace vorplex
