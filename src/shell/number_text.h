// Numbers as the console prints them: a sign position, the digits, and for
// single precision at most seven significant digits or scientific form.
#pragma once

#include <array>
#include <cstdint>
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

}  // namespace vorplex
