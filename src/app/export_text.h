// Catalogue fields as text for other programs: code page 437 converted to
// UTF-8, and the quoting of comma-separated values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorplex {

// A field without its trailing blanks and zero bytes, each byte as the
// glyph the screen shows for it (0 a blank, 1 to 31 and 127 the PC's
// pictures), so that no control character reaches the output.
void AppendExportField(std::string& out, std::string_view cp437);

// `utf8` as one field of comma-separated values (RFC 4180): in double
// quotes, inner ones doubled, when it holds a comma, a quote or a line end.
void AppendCsvField(std::string& out, std::string_view utf8);

// The field as AppendExportField gives it, as one comma-separated value
// when `csv`.
void AppendExportedField(std::string& out, std::string_view cp437, bool csv);

// Text typed in UTF-8 in code page 437, as the keyboard gives it to the
// screens; none when a character has no code in code page 437 or the text
// is not UTF-8.
std::optional<std::string> Cp437FromUtf8(std::string_view utf8);

}  // namespace vorplex
