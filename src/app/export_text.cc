#include "app/export_text.h"

#include "platform/cp437_glyphs.h"
#include "platform/utf8.h"

namespace vorplex {

void AppendExportField(std::string& out, std::string_view cp437) {
  size_t length = cp437.size();
  while (length > 0 && (cp437[length - 1] == ' ' || cp437[length - 1] == 0)) {
    --length;
  }
  for (size_t i = 0; i < length; ++i) {
    const auto code = static_cast<uint8_t>(cp437[i]);
    if (code >= 32 && code < 127) {
      out += static_cast<char>(code);
    } else {
      out += Cp437Utf8(code);
    }
  }
}

void AppendCsvField(std::string& out, std::string_view utf8) {
  if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += utf8;
    return;
  }
  out += '"';
  for (char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::optional<std::string> Cp437FromUtf8(std::string_view utf8) {
  std::string text;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    if (lead < 0x80) {
      text += static_cast<char>(lead);
      ++i;
      continue;
    }
    const size_t length = Utf8Length(lead);
    if (length == 0 || i + length > utf8.size()) return std::nullopt;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<uint8_t>(utf8[i + k]) & 0xC0) != 0x80) {
        return std::nullopt;
      }
    }
    const auto glyph = DecodeUtf8(utf8.substr(i, length));
    if (!glyph) return std::nullopt;
    const auto code = Cp437FromGlyph(*glyph);
    if (!code) return std::nullopt;
    text += static_cast<char>(*code);
    i += length;
  }
  return text;
}

}  // namespace vorplex
