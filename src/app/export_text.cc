#include "app/export_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "catalog/records.h"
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

// The field's length without its trailing blanks and zero bytes.
size_t TrimmedLength(std::string_view cp437) {
  size_t length = cp437.size();
  while (length > 0 && (cp437[length - 1] == ' ' || cp437[length - 1] == 0)) {
    --length;
  }
  return length;
}

// The eight bytes of `word` at `out`, byte i from bits 8i to 8i+7.
void StoreBytes(char* out, uint64_t word) {
  if constexpr (std::endian::native == std::endian::big) {
    word = __builtin_bswap64(word);
  }
  std::memcpy(out, &word, sizeof word);
}

// Sixteen bytes, compared all at once; a comparison gives each byte as 0
// (false) or 255 (true).
using SixteenBytes = uint8_t __attribute__((vector_size(16)));
using SignedSixteen = int8_t __attribute__((vector_size(16)));
using TwoWords = uint64_t __attribute__((vector_size(16)));

// Bit i set for each byte i of a comparison's result that is true.
template <class Lanes>
uint64_t LaneBits(Lanes lanes) {
  static_assert(sizeof lanes == 16);
#if defined(__SSE2__)
  return static_cast<uint16_t>(
      _mm_movemask_epi8(reinterpret_cast<__m128i>(lanes)));
#else
  // The high bit of each byte gathered into the top byte by one product.
  constexpr uint64_t kHighs = 0x8080808080808080u;
  constexpr uint64_t kGather = 0x0002040810204081u;
  auto halves = reinterpret_cast<TwoWords>(lanes);
  if constexpr (std::endian::native == std::endian::big) {
    halves =
        TwoWords{__builtin_bswap64(halves[0]), __builtin_bswap64(halves[1])};
  }
  return ((halves[0] & kHighs) * kGather) >> 56 |
         ((halves[1] & kHighs) * kGather) >> 56 << 8;
#endif
}

// One bit per byte of a record image: which bytes are neither blanks nor
// zero bytes, and which cannot be copied as they are (PutExportField
// converts or quotes them).
struct RecordMarks {
  uint64_t kept = 0;
  uint64_t special = 0;
};

// Adds the marks of the sixteen bytes from `start`.
template <bool kCsv, size_t kStart>
void MarkSixteen(const char* image, RecordMarks& marks) {
  SixteenBytes bytes;
  std::memcpy(&bytes, image + kStart, sizeof bytes);
  // 32 to 126 are the bytes from 33 to 127 after adding one, and every
  // other byte is then negative or below 33 as a signed byte.
  auto plain = reinterpret_cast<SignedSixteen>(bytes + 1) > 32;
  if constexpr (kCsv) plain &= ~((bytes == ',') | (bytes == '"'));
  constexpr uint64_t kAll = 0xFFFF;
  marks.kept |= (LaneBits((bytes | 0x20) == 0x20) ^ kAll) << kStart;
  marks.special |= (LaneBits(plain) ^ kAll) << kStart;
}

template <bool kCsv>
RecordMarks MarkRecord(const char* image) {
  constexpr size_t kLength = kCatalogRecordLength;
  static_assert(kLength > 48 && kLength <= 64);
  RecordMarks marks;
  MarkSixteen<kCsv, 0>(image, marks);
  MarkSixteen<kCsv, 16>(image, marks);
  MarkSixteen<kCsv, 32>(image, marks);
  // The last sixteen bytes, some of them marked already.
  MarkSixteen<kCsv, kLength - 16>(image, marks);
  return marks;
}

// The field at `offset` of `width` bytes of a record image, as
// PutExportField writes it. The usual field, plain ASCII that needs no
// quotes, is copied whole; the bytes past its trimmed end that land at
// `out` are written over by what follows.
template <bool kCsv, RecordField kField>
char* PutRecordField(char* out, const char* image, const RecordMarks& marks) {
  static_assert(kField.length < 64);
  const uint64_t kept =
      (marks.kept >> kField.offset) & ((uint64_t{1} << kField.length) - 1);
  const auto length = static_cast<size_t>(64 - std::countl_zero(kept));
  const uint64_t special =
      (marks.special >> kField.offset) & ((uint64_t{1} << length) - 1);
  if (special != 0) {
    return PutExportField(
        out, std::string_view(image + kField.offset, kField.length), kCsv);
  }
  std::memcpy(out, image + kField.offset, kField.length);
  return out + length;
}

// The texts "0000" to "9999", each as a number whose low byte is the
// first digit.
struct DigitQuads {
  std::array<uint32_t, 10000> text{};
  constexpr DigitQuads() {
    for (uint32_t n = 0; n < 10000; ++n) {
      text[n] = ('0' + n / 1000) | ('0' + n / 100 % 10) << 8 |
                ('0' + n / 10 % 10) << 16 | ('0' + n % 10) << 24;
    }
  }
};
constexpr DigitQuads kDigitQuads;

// Writes a disk number's digits (and sign) in one store of eight bytes.
char* PutDiskNumber(char* out, int16_t number) {
  *out = '-';
  out += number < 0 ? 1 : 0;
  const auto value = static_cast<uint32_t>(number < 0 ? -number : number);
  const size_t digits =
      1 + (value >= 10) + (value >= 100) + (value >= 1000) + (value >= 10000);
  // Five digits, the first in the lowest byte, then the leading zeros
  // shifted away.
  const uint64_t text =
      ('0' + value / 10000) | uint64_t{kDigitQuads.text[value % 10000]} << 8;
  StoreBytes(out, text >> (8 * (5 - digits)));
  return out + digits;
}

template <bool kCsv>
[[gnu::always_inline]] inline char* PutRecordFields(
    char* out, std::span<const uint8_t> image) {
  constexpr char kSeparator = kCsv ? ',' : '\t';
  const auto* bytes = reinterpret_cast<const char*>(image.data());
  const RecordMarks marks = MarkRecord<kCsv>(bytes);
  out = PutRecordField<kCsv, kFileNameField>(out, bytes, marks);
  *out++ = kSeparator;
  out = PutDiskNumber(out, CatalogRecord::DiskNumberOf(image));
  *out++ = kSeparator;
  out = PutRecordField<kCsv, kDescriptionField>(out, bytes, marks);
  *out++ = kSeparator;
  return PutRecordField<kCsv, kVersionField>(out, bytes, marks);
}

}  // namespace

char* PutExportField(char* out, std::string_view cp437, bool csv) {
  const size_t length = TrimmedLength(cp437);
  // The usual field: plain ASCII that needs no quotes, copied whole.
  const std::array<bool, 256>& plain_bytes =
      csv ? kPlainBytes.csv : kPlainBytes.text;
  bool plain = true;
  for (size_t i = 0; i < length; ++i) {
    plain &= plain_bytes[static_cast<uint8_t>(cp437[i])];
  }
  if (plain) {
    std::memcpy(out, cp437.data(), length);
    return out + length;
  }
  // The glyphs of control codes are never a comma, a quote or a line end.
  bool quoted = false;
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

char* PutExportLines(char* out, std::span<const uint8_t> images, bool csv) {
  const auto put_lines = [&]<bool kCsv>() {
    for (size_t at = 0; at + kCatalogRecordLength <= images.size();
         at += kCatalogRecordLength) {
      out =
          PutRecordFields<kCsv>(out, images.subspan(at, kCatalogRecordLength));
      *out++ = '\n';
    }
    return out;
  };
  return csv ? put_lines.template operator()<true>()
             : put_lines.template operator()<false>();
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
