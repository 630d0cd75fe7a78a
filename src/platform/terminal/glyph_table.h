// The bytes that show each code page 437 code on the user's terminal, in
// the character set the terminal works in.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorplex {

class GlyphTable {
 public:
  // The Unicode glyphs in UTF-8.
  static GlyphTable Utf8();
  // The glyphs in `codeset` (named as nl_langinfo(CODESET) names it). A
  // glyph the set lacks, or has only as several bytes (which may take two
  // columns), shows in its nearest ASCII form; a set the C library does not
  // know gives the ASCII forms throughout. Never a control byte: neither
  // one below 32 nor 127, nor one of `more_controls`, which the terminal
  // also acts on.
  static GlyphTable InCharset(const std::string& codeset,
                              std::string_view more_controls = {});

  std::string_view operator[](uint8_t code) const { return glyphs_[code]; }

 private:
  std::array<std::string, 256> glyphs_;
};

}  // namespace vorplex
