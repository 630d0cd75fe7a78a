#include "platform/terminal/terminal_charset.h"

#include <langinfo.h>

#include <clocale>

namespace vorplex {
namespace {

// The name in upper case without "-" and "_": "utf-8" and "UTF8" agree.
// Upper-cased by hand: the locale's own rules may differ for ASCII.
std::string PlainName(std::string_view name) {
  std::string plain;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    plain.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A')
                                         : c);
  }
  return plain;
}

bool IsCodePage437(const std::string& plain) {
  return plain == "IBM437" || plain == "CP437" || plain == "437" ||
         plain == "CSPC8CODEPAGE437";
}

}  // namespace

TerminalCharset CharsetOfTerminal(const std::string& codeset,
                                  std::string_view term) {
  std::string plain = PlainName(codeset);
  if (plain == "UTF8") return {GlyphTable::Utf8(), nullptr, "", ""};
  const bool linux_console = term.starts_with("linux");
  // Outside UTF-8 the Linux console takes byte 155 as the start of a
  // control sequence, whatever the character set.
  TerminalCharset charset{
      GlyphTable::InCharset(codeset, linux_console ? "\x9B" : ""),
      std::make_unique<TypedTextConverter>(codeset), "", ""};
  if (IsCodePage437(plain) && linux_console) {
    // The console's null mapping: bytes index the font directly instead of
    // being read as Latin-1; the default mapping comes back at the end.
    charset.start = "\x1b(U";
    charset.restore = "\x1b(B";
  }
  return charset;
}

std::string AdoptUserLocale() {
  std::setlocale(LC_ALL, "");
  // The console prints numbers with a point, as the system always did.
  std::setlocale(LC_NUMERIC, "C");
  return nl_langinfo(CODESET);
}

}  // namespace vorplex
