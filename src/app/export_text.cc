#include "app/export_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>

#include "catalog/duplicate_pairs.h"
#include "catalog/records.h"
#include "platform/base/processor_features.h"
#include "platform/base/utf8.h"
#include "platform/terminal/cp437_glyphs.h"
#include "shell/number_text.h"

#ifdef VORPLEX_HAS_WIDE_PATH
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// One bit per byte of a record image: which bytes are blanks or zero bytes
// (trimmed from a field's end), and which go out as they are (no
// conversion, no quotes). Bits past the record are clear.
struct RecordMarks {
  uint64_t blank = 0;
  uint64_t plain = 0;
};

// The marks of sixteen bytes.
template <bool kCsv>
RecordMarks SixteenMarks(SixteenBytes bytes) {
  // 32 to 126 are the bytes from 33 to 127 after adding one, and every
  // other byte is then negative or below 33 as a signed byte.
  auto plain = reinterpret_cast<SignedSixteen>(bytes + 1) > 32;
  if constexpr (kCsv) plain &= ~((bytes == ',') | (bytes == '"'));
  return {.blank = LaneBits((bytes | 0x20) == 0x20), .plain = LaneBits(plain)};
}

// Adds the marks of the sixteen bytes from `kStart`.
template <bool kCsv, size_t kStart>
void MarkSixteen(const char* image, RecordMarks& marks) {
  SixteenBytes bytes;
  std::memcpy(&bytes, image + kStart, sizeof bytes);
  const RecordMarks sixteen = SixteenMarks<kCsv>(bytes);
  marks.blank |= sixteen.blank << kStart;
  marks.plain |= sixteen.plain << kStart;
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

#ifdef VORPLEX_HAS_WIDE_PATH
// The marks of a record image thirty-two bytes at a time.
using ThirtyTwoBytes = uint8_t __attribute__((vector_size(32)));
using SignedThirtyTwo = int8_t __attribute__((vector_size(32)));

// Bit i set for each byte i of a comparison's result that is true.
[[gnu::always_inline]] VORPLEX_WIDE_PATH inline uint64_t LaneBitsWide(
    SignedThirtyTwo lanes) {
  return static_cast<uint32_t>(
      _mm256_movemask_epi8(reinterpret_cast<__m256i>(lanes)));
}

template <bool kCsv, size_t kStart>
[[gnu::always_inline]] VORPLEX_WIDE_PATH inline void MarkThirtyTwo(
    const char* image, RecordMarks& marks) {
  ThirtyTwoBytes bytes;
  std::memcpy(&bytes, image + kStart, sizeof bytes);
  auto plain = reinterpret_cast<SignedThirtyTwo>(bytes + 1) > 32;
  if constexpr (kCsv) plain &= ~((bytes == ',') | (bytes == '"'));
  marks.blank |= LaneBitsWide((bytes | 0x20) == 0x20) << kStart;
  marks.plain |= LaneBitsWide(plain) << kStart;
}

// Not forced inline, so that a caller off the wide path may name it; the
// inliner takes it into the wide callers.
template <bool kCsv>
VORPLEX_WIDE_PATH inline RecordMarks MarkRecordWide(const char* image) {
  constexpr size_t kLength = kCatalogRecordLength;
  static_assert(kLength > 32 && kLength <= 64);
  RecordMarks marks;
  MarkThirtyTwo<kCsv, 0>(image, marks);
  MarkThirtyTwo<kCsv, kLength - 32>(image, marks);
  return marks;
}
#endif

// The length of a field without its trailing blanks and zero bytes.
template <RecordField kField>
size_t KeptLength(const RecordMarks& marks) {
  static_assert(kField.length < 64);
  constexpr uint64_t kFieldBits = (uint64_t{1} << kField.length) - 1;
  return static_cast<size_t>(
      std::bit_width(~(marks.blank >> kField.offset) & kFieldBits));
}

// The bits of the first `length` bytes of a field.
template <RecordField kField>
uint64_t KeptBits(size_t length) {
  return ((uint64_t{1} << length) - 1) << kField.offset;
}

// Writes a disk number's digits (and sign); may write up to eight bytes.
char* PutDiskNumber(char* out, int16_t number) {
  if (number >= 0 && number < 10000) [[likely]] {
    return out + PutShortWhole(out, static_cast<uint32_t>(number));
  }
  return std::to_chars(out, out + 8, number).ptr;
}

// The record's line from its marks; none when a field holds a byte to
// convert or a value to quote.
template <bool kCsv>
[[gnu::always_inline]] inline char* PutPlainLine(
    char* out, std::span<const uint8_t, kCatalogRecordLength> record,
    const RecordMarks& marks) {
  constexpr char kSeparator = kCsv ? ',' : '\t';
  const size_t name = KeptLength<kFileNameField>(marks);
  const size_t description = KeptLength<kDescriptionField>(marks);
  const size_t version = KeptLength<kVersionField>(marks);
  const uint64_t kept = KeptBits<kFileNameField>(name) |
                        KeptBits<kDescriptionField>(description) |
                        KeptBits<kVersionField>(version);
  if ((kept & ~marks.plain) != 0) [[unlikely]] {
    return nullptr;
  }
  // Each field copied whole; the bytes past its trimmed end are written
  // over by what follows.
  const auto* image = reinterpret_cast<const char*>(record.data());
  std::memcpy(out, image + kFileNameField.offset, kFileNameField.length);
  out += name;
  *out++ = kSeparator;
  out = PutDiskNumber(out, CatalogRecord::DiskNumberOf(record));
  *out++ = kSeparator;
  std::memcpy(out, image + kDescriptionField.offset, kDescriptionField.length);
  out += description;
  *out++ = kSeparator;
  std::memcpy(out, image + kVersionField.offset, kVersionField.length);
  out += version;
  *out++ = '\n';
  return out;
}

// The record's line field by field, for the rare record that PutPlainLine
// leaves.
[[gnu::noinline]] char* PutConvertedLine(
    char* out, std::span<const uint8_t, kCatalogRecordLength> record,
    bool csv) {
  const char separator = csv ? ',' : '\t';
  const auto field = [&](RecordField at) {
    return CatalogRecord::FieldOf(record, at);
  };
  out = PutExportField(out, field(kFileNameField), csv);
  *out++ = separator;
  out = PutDiskNumber(out, CatalogRecord::DiskNumberOf(record));
  *out++ = separator;
  out = PutExportField(out, field(kDescriptionField), csv);
  *out++ = separator;
  out = PutExportField(out, field(kVersionField), csv);
  *out++ = '\n';
  return out;
}

// The record image at `at` of `images`.
std::span<const uint8_t, kCatalogRecordLength> RecordAt(
    std::span<const uint8_t> images, size_t at) {
  return images.subspan(at).first<kCatalogRecordLength>();
}

// Where the whole records of `images` end.
size_t WholeRecordsEnd(std::span<const uint8_t> images) {
  return images.size() - images.size() % kCatalogRecordLength;
}

}  // namespace

char* PutHostField(char* out, std::string_view utf8, bool csv) {
  const bool quoted =
      csv && utf8.find_first_of(",\"") != std::string_view::npos;
  if (quoted) *out++ = '"';
  for (const char c : utf8) {
    if (quoted && c == '"') *out++ = '"';
    *out++ = static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  }
  if (quoted) *out++ = '"';
  return out;
}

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
    // An empty field may have no bytes at all to copy from.
    if (length != 0) std::memcpy(out, cp437.data(), length);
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

namespace {

// A name as PutExportField writes it, the usual plain one in a few vector
// steps; may write sixteen bytes.
template <bool kCsv>
[[gnu::always_inline]] inline char* PutNameField(
    char* out, const std::array<uint8_t, kFileNameField.length>& name) {
  // Loaded as two words into the vector: one filled through memory piece by
  // piece cannot be read back until the pieces are stored, a stall each time.
  static_assert(kFileNameField.length == 12);
  uint64_t low;
  uint32_t high;
  std::memcpy(&low, name.data(), sizeof low);
  std::memcpy(&high, name.data() + sizeof low, sizeof high);
  uint64_t high_word = high;
  if constexpr (std::endian::native == std::endian::big) high_word <<= 32;
  const auto bytes = reinterpret_cast<SixteenBytes>(TwoWords{low, high_word});
  // The zero bytes past the name are marked blank, and so trimmed.
  const RecordMarks marks = SixteenMarks<kCsv>(bytes);
  const auto length =
      static_cast<size_t>(std::bit_width(~marks.blank & uint64_t{0xFFFF}));
  if ((~marks.plain & ((uint64_t{1} << length) - 1)) != 0) [[unlikely]] {
    return PutExportField(out, FieldView(name), kCsv);
  }
  std::memcpy(out, &bytes, sizeof bytes);
  return out + length;
}

template <bool kCsv>
char* PutPairLineAs(char* out, int64_t item, const DuplicatePair& pair) {
  constexpr char kSeparator = kCsv ? ',' : '\t';
  out = std::to_chars(out, out + kItemRoom, item).ptr;
  *out++ = kSeparator;
  out = PutNameField<kCsv>(out, pair.first.file_name);
  *out++ = kSeparator;
  out = PutDiskNumber(out, pair.first.disk_number);
  *out++ = kSeparator;
  out = PutNameField<kCsv>(out, pair.second.file_name);
  *out++ = kSeparator;
  out = PutDiskNumber(out, pair.second.disk_number);
  *out++ = kSeparator;
  if (!pair.note.empty()) out = PutExportField(out, pair.note, kCsv);
  *out++ = '\n';
  return out;
}

}  // namespace

char* PutPairLine(char* out, int64_t item, const DuplicatePair& pair,
                  bool csv) {
  return csv ? PutPairLineAs<true>(out, item, pair)
             : PutPairLineAs<false>(out, item, pair);
}

namespace {

// The lines of `images` with the marks of `kMark`: the usual records in an
// inner loop that calls nothing, the rare others one at a time.
template <bool kCsv, RecordMarks (*kMark)(const char*)>
[[gnu::always_inline]] inline char* PutLinesMarkedBy(
    char* out, std::span<const uint8_t> images) {
  const size_t end = WholeRecordsEnd(images);
  for (size_t at = 0; at < end; at += kCatalogRecordLength) {
    for (; at < end; at += kCatalogRecordLength) {
      const auto record = RecordAt(images, at);
      char* line_end = PutPlainLine<kCsv>(
          out, record, kMark(reinterpret_cast<const char*>(record.data())));
      if (line_end == nullptr) break;
      out = line_end;
    }
    if (at < end) out = PutConvertedLine(out, RecordAt(images, at), kCsv);
  }
  return out;
}

template <bool kCsv>
char* PutLines(char* out, std::span<const uint8_t> images) {
  return PutLinesMarkedBy<kCsv, MarkRecord<kCsv>>(out, images);
}

#ifdef VORPLEX_HAS_WIDE_PATH
template <bool kCsv>
VORPLEX_WIDE_PATH char* PutLinesWide(char* out,
                                     std::span<const uint8_t> images) {
  return PutLinesMarkedBy<kCsv, MarkRecordWide<kCsv>>(out, images);
}
#endif

}  // namespace

char* PutExportLines(char* out, std::span<const uint8_t> images, bool csv,
                     VectorPath path) {
#ifdef VORPLEX_HAS_WIDE_PATH
  if (path == VectorPath::kWide) {
    return csv ? PutLinesWide<true>(out, images)
               : PutLinesWide<false>(out, images);
  }
#endif
  return csv ? PutLines<true>(out, images) : PutLines<false>(out, images);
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
