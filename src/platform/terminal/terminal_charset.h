// How the user's terminal shows and sends characters: decided once at the
// start from the locale's character set and the terminal type.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/terminal/glyph_table.h"
#include "platform/terminal/typed_text_converter.h"

namespace vorplex {

struct TerminalCharset {
  GlyphTable glyphs;
  // Null when typed bytes are UTF-8 already.
  std::unique_ptr<TypedTextConverter> typed;
  // Sent when the terminal is taken over (and on every resume), and when
  // it is given back.
  std::string start;
  std::string restore;
};

// `codeset` as nl_langinfo(CODESET) names it, `term` the value of TERM.
// The Linux console with a code page 437 font gets the codes themselves,
// straight to its font.
TerminalCharset CharsetOfTerminal(const std::string& codeset,
                                  std::string_view term);

// Takes the user's locale from the environment (LC_ALL, LC_CTYPE, LANG)
// and returns its character set. Numbers keep the program's own form
// whatever the locale.
std::string AdoptUserLocale();

}  // namespace vorplex
