/*
 * Encodes the glyph table as UTF-8 at compile time, so that showing a code is one lookup, while
 * the way back searches the glyphs in order.
 */
#include "platform/terminal/cp437_glyphs.h"

namespace vorplex {
namespace {

struct Utf8Glyph {
  std::array<char, 4> bytes{};
  uint8_t length = 0;
};

constexpr Utf8Glyph EncodeUtf8(char32_t glyph) {
  Utf8Glyph out;
  auto byte = [](char32_t value) { return static_cast<char>(value & 0xFF); };
  if (glyph < 0x80) {
    out.bytes[0] = byte(glyph);
    out.length = 1;
  } else if (glyph < 0x800) {
    out.bytes[0] = byte(0xC0 | (glyph >> 6));
    out.bytes[1] = byte(0x80 | (glyph & 0x3F));
    out.length = 2;
  } else {
    // Three bytes reach up to U+FFFF, enough for this table: U+2588, the full block, becomes E2 96
    // 88.
    out.bytes[0] = byte(0xE0 | (glyph >> 12));
    out.bytes[1] = byte(0x80 | ((glyph >> 6) & 0x3F));
    out.bytes[2] = byte(0x80 | (glyph & 0x3F));
    out.length = 3;
  }
  return out;
}

constexpr std::array<Utf8Glyph, 256> MakeUtf8Table() {
  std::array<Utf8Glyph, 256> table{};
  for (size_t code = 0; code < table.size(); ++code) {
    table[code] = EncodeUtf8(kCp437Glyphs[code]);
  }
  return table;
}

constexpr std::array<Utf8Glyph, 256> kUtf8Glyphs = MakeUtf8Table();

}  // namespace

std::string_view Cp437Utf8(uint8_t code) {
  // The table is static, so the returned view stays valid for the whole run.
  const Utf8Glyph& glyph = kUtf8Glyphs[code];
  return std::string_view(glyph.bytes.data(), glyph.length);
}

std::optional<uint8_t> Cp437FromGlyph(char32_t glyph) {
  // Starting at 128 means that § gives nothing, although code 21 shows it.
  for (size_t code = 128; code < kCp437Glyphs.size(); ++code) {
    if (kCp437Glyphs[code] == glyph) return static_cast<uint8_t>(code);
  }
  return std::nullopt;
}

}  // namespace vorplex
