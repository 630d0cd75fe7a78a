// Numbers as the console prints them: a sign position, the digits, and for
// single precision at most seven significant digits or scientific form.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vorplex {

// A printable number: a 16- or 32-bit integer or a single-precision value.
class Number {
 public:
  Number(int value) : single_(false), integer_(value) {}      // NOLINT
  Number(int16_t value) : single_(false), integer_(value) {}  // NOLINT
  Number(int64_t value)                                       // NOLINT
      : single_(false), integer_(static_cast<int32_t>(value)) {}
  Number(float value) : single_(true), single_value_(value) {}  // NOLINT

  bool is_single() const { return single_; }
  int32_t integer() const { return integer_; }
  float single() const { return single_value_; }

 private:
  bool single_;
  int32_t integer_ = 0;
  float single_value_ = 0;
};

// "-12", " 7", " 0", " .25", " 1E+07", " 1.234568E+07" (no trailing blank).
std::string NumberText(const Number& number);

// Room for the longest number text and a blank after it.
using NumberRoom = std::array<char, 24>;
// The same text written at the start of `room`, without allocating for an
// integer: the view points into `room`.
std::string_view NumberText(const Number& number, NumberRoom& room);

// The digits of each whole number from 0 to 9999, the first in the lowest
// byte, with their count in the top byte: disk numbers are written from it
// without a branch on their length (they come in no predictable order).
struct ShortWholeTexts {
  std::array<uint64_t, 10000> text{};
  constexpr ShortWholeTexts() {
    for (uint64_t n = 0; n < text.size(); ++n) {
      uint64_t digits = 0;
      uint64_t count = 0;
      for (uint64_t rest = n; count == 0 || rest > 0; rest /= 10) {
        digits = digits << 8 | ('0' + rest % 10);
        ++count;
      }
      text[n] = digits | count << 56;
    }
  }
};
inline constexpr ShortWholeTexts kShortWholeTexts;

// Writes the digits of `value` (0 to 9999) at `out`, which must have room
// for eight bytes; the bytes after the digits are left to be overwritten.
// Returns the number of digits.
inline size_t PutShortWhole(char* out, uint32_t value) {
  const uint64_t text = kShortWholeTexts.text[value];
  uint64_t bytes = text;
  if constexpr (std::endian::native == std::endian::big) {
    bytes = __builtin_bswap64(bytes);
  }
  std::memcpy(out, &bytes, sizeof bytes);
  return static_cast<size_t>(text >> 56);
}

}  // namespace vorplex
