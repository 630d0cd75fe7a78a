// Catalogue fields as text for other programs: code page 437 converted to
// UTF-8, and the quoting of comma-separated values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "catalog/duplicate_pairs.h"
#include "catalog/records.h"
#include "platform/base/processor_features.h"

namespace vorplex {

// The most bytes that PutExportField writes for a field of `length` bytes.
constexpr size_t ExportFieldRoom(size_t length) { return 3 * length + 2; }

// Writes the field at `out` without its trailing blanks and zero bytes,
// each byte as the glyph the screen shows for it in UTF-8 (0 a blank, 1 to
// 31 and 127 the PC's pictures), so that no control character reaches the
// output; with `csv` as one comma-separated value (RFC 4180): in double
// quotes, inner ones doubled, when it holds a comma or a quote. Returns the
// end of what it wrote.
char* PutExportField(char* out, std::string_view cp437, bool csv);

// The most bytes that PutHostField writes for a field of `length` bytes.
constexpr size_t HostFieldRoom(size_t length) { return 2 * length + 2; }

// Writes the host's text `utf8` (a path) at `out` as it is, a control
// character shown as "?", with `csv` quoted as PutExportField quotes.
// Returns the end of what it wrote.
char* PutHostField(char* out, std::string_view utf8, bool csv);

// The room that PutExportLines needs for each record.
constexpr size_t kExportLineRoom = 3 * ExportFieldRoom(kCatalogRecordLength);

// Writes a line for each record image of `images` (whole records one after
// the other): the name, the disk number, the description and the version,
// each field as PutExportField writes it, separated by tabs or with `csv`
// by commas, and a line end. Returns the end of what it wrote; bytes past
// it, up to the room of the records, may have been written over. Every
// `path` the processor takes writes the same lines.
char* PutExportLines(char* out, std::span<const uint8_t> images, bool csv,
                     VectorPath path = WidestPath());

// The most bytes of an item number of PutPairLine.
inline constexpr size_t kItemRoom = 20;

// The most bytes that PutPairLine writes for `pair`.
constexpr size_t PairLineRoom(const DuplicatePair& pair) {
  constexpr size_t kDiskNumberRoom = 8;
  constexpr size_t kSeparatorsAndLineEnd = 6;
  return kItemRoom +
         2 * (ExportFieldRoom(kFileNameField.length) + kDiskNumberRoom) +
         ExportFieldRoom(pair.note.size()) + kSeparatorsAndLineEnd;
}

// Writes the duplicate finder's line for `pair`, numbered `item`: the item
// number, the first record's name and disk number, the second's, and the
// note, each field as PutExportField writes it, separated by tabs or with
// `csv` by commas, and a line end. Returns the end of what it wrote; bytes
// past it, up to PairLineRoom, may have been written over.
char* PutPairLine(char* out, int64_t item, const DuplicatePair& pair, bool csv);

// Text typed in UTF-8 in code page 437, as the keyboard gives it to the
// screens; none when a character has no code in code page 437 or the text
// is not UTF-8.
std::optional<std::string> Cp437FromUtf8(std::string_view utf8);

}  // namespace vorplex
