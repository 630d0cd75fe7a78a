// Line input: the prompt with its "? ", the editing keys, and the value
// rules with "Redo from start" and "Overflow".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorplex {

class Session;

// Reads a line and returns its text value.
std::string ReadLine(Session& program, std::string_view prompt);
// Reads a line and returns its 16-bit integer value (empty gives 0).
int16_t ReadInteger(Session& program, std::string_view prompt);

enum class ValueStatus { kValid, kInvalid, kOverflow };

// The value rules applied to a typed line.
ValueStatus TextValue(std::string_view line, std::string& value);
ValueStatus IntegerValue(std::string_view line, int16_t& value);

// What a rejected line shows after its line end: the row below the typed
// text skipped, "Overflow" for an overflow, then "Redo from start"; the
// prompt is shown again in column 1 of the row after it.
void ShowRedoNotice(Session& program, ValueStatus status);

}  // namespace vorplex
