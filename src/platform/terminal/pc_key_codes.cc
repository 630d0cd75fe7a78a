/*
 * Turns a key and its modifier bits into a PC key with code 0 and a scan code. Cursor keys are
 * looked up in a table, while function keys and letters are computed as an offset from the first
 * scan code of a consecutive run. Nothing here keeps state, so calls may come in any order.
 */
#include "platform/terminal/pc_key_codes.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace vorplex {
namespace {

constexpr PcKey Extended(int scan) {
  return PcKey{0, static_cast<uint8_t>(scan)};
}

struct Scans {
  int plain;
  int ctrl;
  int alt;
};

// In the order of CursorKey.
constexpr std::array<Scans, 10> kCursorScans = {{
    {72, 141, 152},  // Up
    {80, 145, 160},  // Down
    {77, 116, 157},  // Right
    {75, 115, 155},  // Left
    {71, 119, 151},  // Home
    {79, 117, 159},  // End
    {73, 132, 153},  // PgUp
    {81, 118, 161},  // PgDn
    {82, 146, 162},  // Ins
    {83, 147, 163},  // Del
}};

bool HasAlt(int modifiers) { return (modifiers & (kAltBit | kMetaBit)) != 0; }

// The letters in the order of their scan codes, row by row.
constexpr std::string_view kTopRow = "QWERTYUIOP";    // 16 to 25
constexpr std::string_view kMiddleRow = "ASDFGHJKL";  // 30 to 38
constexpr std::string_view kBottomRow = "ZXCVBNM";    // 44 to 50

}  // namespace

PcKey CursorKeyWith(CursorKey key, int modifiers) {
  // The enum value is the row index, so both orders must change together: Ctrl+Left reads row 3
  // and gives 115.
  const Scans& scans = kCursorScans[static_cast<size_t>(key)];
  if (HasAlt(modifiers)) return Extended(scans.alt);
  if ((modifiers & kCtrlBit) != 0) return Extended(scans.ctrl);
  return Extended(scans.plain);
}

PcKey FunctionKeyWith(int number, int modifiers) {
  // The first scan code of each group: plain, Shift, Ctrl, Alt.
  static constexpr int kF1[] = {59, 84, 94, 104};
  static constexpr int kF11[] = {133, 135, 137, 139};
  int group = 0;
  if (HasAlt(modifiers)) {
    group = 3;
  } else if ((modifiers & kCtrlBit) != 0) {
    group = 2;
  } else if ((modifiers & kShiftBit) != 0) {
    group = 1;
  }
  // `number` must be 1 to 12; it is not checked. Ctrl+F5 is 94 + 5 - 1 = 98, Shift+F12 is 135 + 12
  // - 11 = 136.
  return number <= 10 ? Extended(kF1[group] + number - 1)
                      : Extended(kF11[group] + number - 11);
}

std::optional<PcKey> AltKeyFor(char character) {
  char upper = character >= 'a' && character <= 'z'
                   ? static_cast<char>(character - 'a' + 'A')
                   : character;
  for (auto [row, first] : {std::pair{kTopRow, 16}, std::pair{kMiddleRow, 30},
                            std::pair{kBottomRow, 44}}) {
    // For 'd', 'D' is found at index 2 of the middle row: 30 + 2 = 32.
    size_t at = row.find(upper);
    if (at != std::string_view::npos) {
      return Extended(first + static_cast<int>(at));
    }
  }
  // '1' to '9' give 120 to 128; '0' comes after '9', not before '1'.
  if (character >= '1' && character <= '9')
    return Extended(120 + character - '1');
  if (character == '0') return Extended(129);
  if (character == '-') return Extended(130);
  if (character == '=') return Extended(131);
  return std::nullopt;
}

}  // namespace vorplex
