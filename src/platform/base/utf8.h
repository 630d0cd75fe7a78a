// Decoding of UTF-8 characters, for typed keys and for text given on the
// command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vorplex {

// The expected length of a UTF-8 character from its first byte; 0 when
// the byte cannot start one.
inline size_t Utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The character of one whole UTF-8 sequence; none for an overlong form or
// a surrogate.
inline std::optional<char32_t> DecodeUtf8(std::string_view bytes) {
  auto lead = static_cast<uint8_t>(bytes[0]);
  char32_t value = bytes.size() == 2   ? lead & 0x1F
                   : bytes.size() == 3 ? lead & 0x0F
                                       : lead & 0x07;
  for (size_t i = 1; i < bytes.size(); ++i) {
    value = (value << 6) | (static_cast<uint8_t>(bytes[i]) & 0x3F);
  }
  // Overlong forms and surrogates are not characters.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[bytes.size()] || (value >= 0xD800 && value <= 0xDFFF) ||
      value > 0x10FFFF) {
    return std::nullopt;
  }
  return value;
}

}  // namespace vorplex
