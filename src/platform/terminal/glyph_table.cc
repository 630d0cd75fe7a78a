/*
 * Fills a table with the bytes that print each code, either as UTF-8 or converted one glyph at a
 * time with an ASCII form to fall back on.
 */
#include "platform/terminal/glyph_table.h"

#include "platform/terminal/charset_converter.h"
#include "platform/terminal/cp437_glyphs.h"

namespace vorplex {
namespace {

// One byte the terminal prints, not one it acts on.
bool IsShownByte(std::string_view bytes, std::string_view more_controls) {
  if (bytes.size() != 1) return false;
  // Unsigned, so that bytes from 0x80 up pass the test below instead of comparing as negative.
  auto byte = static_cast<uint8_t>(bytes[0]);
  return byte >= 0x20 && byte != 0x7F &&
         more_controls.find(bytes[0]) == std::string_view::npos;
}

}  // namespace

GlyphTable GlyphTable::Utf8() {
  GlyphTable table;
  for (size_t code = 0; code < table.glyphs_.size(); ++code) {
    table.glyphs_[code] = Cp437Utf8(static_cast<uint8_t>(code));
  }
  return table;
}

GlyphTable GlyphTable::InCharset(const std::string& codeset,
                                 std::string_view more_controls) {
  GlyphTable table;
  auto converter = CharsetConverter::Open(codeset, "UTF-8");
  for (size_t code = 0; code < table.glyphs_.size(); ++code) {
    std::string& glyph = table.glyphs_[code];
    if (converter) {
      // Keeps a shift state left by the previous glyph from affecting this one.
      converter->Reset();
      std::string_view utf8 = Cp437Utf8(static_cast<uint8_t>(code));
      // Convert appends straight into the entry, so a partial or multi-byte result must be cleared
      // for the fallback below to apply.
      if (converter->Convert(utf8, glyph) != CharsetConverter::Stop::kDone ||
          !IsShownByte(glyph, more_controls)) {
        glyph.clear();
      }
    }
    if (glyph.empty()) glyph.assign(1, kCp437AsciiForms[code]);
  }
  return table;
}

}  // namespace vorplex
