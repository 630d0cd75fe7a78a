#include "app/export_text.h"

#include <array>
#include <cstring>

#include "platform/cp437_glyphs.h"
#include "platform/utf8.h"

namespace vorplex {
namespace {

// A byte that is the same in code page 437 and UTF-8, and no control code.
bool IsPlainAscii(char byte) { return byte >= 32 && byte < 127; }

// Which bytes go out as they are: plain ASCII, and for comma-separated
// values also no comma and no quote.
struct PlainBytes {
  std::array<bool, 256> text{};
  std::array<bool, 256> csv{};
  constexpr PlainBytes() {
    for (int code = 32; code < 127; ++code) {
      text[code] = true;
      csv[code] = code != ',' && code != '"';
    }
  }
};
constexpr PlainBytes kPlainBytes;

// Whether eight bytes are all plain ASCII (and, with `csv`, no comma and
// no quote), tested all at once.
bool PlainWord(uint64_t word, bool csv) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = 0x8080808080808080u;
  auto has_zero = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  const uint64_t below_blank = (word - kOnes * 0x20) & ~word & kHighs;
  const uint64_t above_tilde = ((word + kOnes * 1) | word) & kHighs;
  uint64_t special = 0;
  if (csv)
    special = has_zero(word ^ (kOnes * ',')) | has_zero(word ^ (kOnes * '"'));
  return (below_blank | above_tilde | special) == 0;
}

// The field's length without its trailing blanks and zero bytes, eight
// bytes at a time where the field ends in a run of them.
size_t TrimmedLength(std::string_view cp437) {
  constexpr uint64_t kBlanks = 0x2020202020202020u;
  size_t length = cp437.size();
  while (length >= 8) {
    uint64_t word;
    std::memcpy(&word, cp437.data() + length - 8, sizeof word);
    if (word != kBlanks && word != 0) break;
    length -= 8;
  }
  while (length > 0 && (cp437[length - 1] == ' ' || cp437[length - 1] == 0)) {
    --length;
  }
  return length;
}

}  // namespace

char* PutExportField(char* out, std::string_view cp437, bool csv) {
  const size_t length = TrimmedLength(cp437);
  // The usual field: plain ASCII that needs no quotes, copied whole.
  const std::array<bool, 256>& plain_bytes =
      csv ? kPlainBytes.csv : kPlainBytes.text;
  bool plain = true;
  bool quoted = false;
  size_t at = 0;
  for (; plain && at + 8 <= length; at += 8) {
    uint64_t word;
    std::memcpy(&word, cp437.data() + at, sizeof word);
    plain = PlainWord(word, csv);
  }
  for (; at < length; ++at) {
    plain &= plain_bytes[static_cast<uint8_t>(cp437[at])];
  }
  if (plain) {
    std::memcpy(out, cp437.data(), length);
    return out + length;
  }
  // The glyphs of control codes are never a comma, a quote or a line end.
  if (csv) {
    for (size_t i = 0; i < length; ++i) {
      quoted |= cp437[i] == ',' || cp437[i] == '"';
    }
  }
  if (quoted) *out++ = '"';
  for (size_t i = 0; i < length; ++i) {
    const char c = cp437[i];
    if (IsPlainAscii(c)) {
      if (quoted && c == '"') *out++ = '"';
      *out++ = c;
    } else {
      const std::string_view glyph = Cp437Utf8(static_cast<uint8_t>(c));
      std::memcpy(out, glyph.data(), glyph.size());
      out += glyph.size();
    }
  }
  if (quoted) *out++ = '"';
  return out;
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
