// The PC keyboard's codes for keys held with Shift, Ctrl or Alt: code 0 and
// the scan code the PC BIOS gives for each combination.
#pragma once

#include <optional>

#include "platform/terminal/terminal.h"

namespace vorplex {

// The keys of the editing and cursor block.
enum class CursorKey {
  kUp,
  kDown,
  kRight,
  kLeft,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
};

// Modifier bits as terminals number them: the xterm parameter less one.
// Meta counts as Alt.
inline constexpr int kShiftBit = 1;
inline constexpr int kAltBit = 2;
inline constexpr int kCtrlBit = 4;
inline constexpr int kMetaBit = 8;

// With several modifiers held, Alt wins over Ctrl and Ctrl over Shift, as on
// the PC; Shift leaves a cursor key as it is.
PcKey CursorKeyWith(CursorKey key, int modifiers);
// F1 to F12.
PcKey FunctionKeyWith(int number, int modifiers);
// Alt with a letter (either case), a digit, "-" or "="; none for any other
// character.
std::optional<PcKey> AltKeyFor(char character);

}  // namespace vorplex
