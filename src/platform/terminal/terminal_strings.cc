#include "platform/terminal/terminal_strings.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>
#include <iterator>
#include <optional>
#include <string_view>

#include "platform/terminal/pc_key_codes.h"

namespace vorplex {
namespace {

std::string Capability(const char* name) {
  char* value = tigetstr(name);
  // terminfo marks a name that is no string capability with (char*)-1.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  char* const not_a_string = reinterpret_cast<char*>(-1);
  if (value == nullptr || value == not_a_string) return {};
  return value;
}

// The capabilities of the cursor keys in the order of CursorKey: the plain
// key's, the shifted key's, and the stem of the names with a modifier digit
// (kUP5 is Ctrl+Up; the digit is the xterm modifier parameter).
struct CursorCapabilities {
  const char* plain;
  const char* shifted;
  const char* stem;
};

constexpr CursorCapabilities kCursorCapabilities[] = {
    {"kcuu1", "kri", "kUP"},   {"kcud1", "kind", "kDN"},
    {"kcuf1", "kRIT", "kRIT"}, {"kcub1", "kLFT", "kLFT"},
    {"khome", "kHOM", "kHOM"}, {"kend", "kEND", "kEND"},
    {"kpp", "kPRV", "kPRV"},   {"knp", "kNXT", "kNXT"},
    {"kich1", "kIC", "kIC"},   {"kdch1", "kDC", "kDC"},
};

// The key that kf<number> stands for. In the xterm numbering kf13 to kf63
// are F1 to F12 with, in groups of twelve: Shift, Ctrl, Ctrl and Shift,
// Alt, Alt and Shift. In the rxvt numbering Shift adds 10 to the number
// (kf13 is Shift+F3; Shift+F1 and F11 send the same) and Ctrl 22, up to
// kf44.
std::optional<PcKey> NamedFunctionKey(int number, bool rxvt) {
  static constexpr int kGroupModifiers[] = {0,        kShiftBit,
                                            kCtrlBit, kCtrlBit | kShiftBit,
                                            kAltBit,  kAltBit | kShiftBit};
  if (!rxvt) {
    return FunctionKeyWith((number - 1) % 12 + 1,
                           kGroupModifiers[(number - 1) / 12]);
  }
  if (number > 44) return std::nullopt;
  int modifiers = 0;
  if (number > 22) {
    modifiers |= kCtrlBit;
    number -= 22;
  }
  if (number > 12) {
    modifiers |= kShiftBit;
    number -= 10;
  }
  return FunctionKeyWith(number, modifiers);
}

void AddKey(std::vector<KeySequence>& keys, const std::string& capability,
            PcKey key) {
  std::string bytes = Capability(capability.c_str());
  if (!bytes.empty()) keys.push_back({bytes, key});
}

std::vector<KeySequence> KeyStrings(std::string_view term) {
  std::vector<KeySequence> keys;
  for (size_t i = 0; i < std::size(kCursorCapabilities); ++i) {
    const auto key = static_cast<CursorKey>(i);
    const CursorCapabilities& names = kCursorCapabilities[i];
    AddKey(keys, names.plain, CursorKeyWith(key, 0));
    AddKey(keys, names.shifted, CursorKeyWith(key, kShiftBit));
    for (int m = 2; m <= 8; ++m) {
      AddKey(keys, names.stem + std::to_string(m), CursorKeyWith(key, m - 1));
    }
  }
  const bool rxvt = term.starts_with("rxvt");
  for (int number = 1; number <= 63; ++number) {
    if (auto key = NamedFunctionKey(number, rxvt)) {
      AddKey(keys, "kf" + std::to_string(number), *key);
    }
  }
  AddKey(keys, "kcbt", PcKey{0, 15});
  return keys;
}

// The PC's cursor: an underline, a larger one while inserting.
CursorShapes ShapesFor(std::string_view term) {
  CursorShapes shapes;
  std::string set_shape = Capability("Ss");
  if (!set_shape.empty()) {
    // DECSCUSR: 3 blinking underline, 1 blinking block.
    shapes.overwrite = tiparm(set_shape.c_str(), 3);
    shapes.insert = tiparm(set_shape.c_str(), 1);
    // Shape 0 is the user's own; the entries' Se is often a steady block.
    shapes.reset = "\x1b[0 q";
  } else if (term.starts_with("linux")) {
    shapes = {"\x1b[?2c", "\x1b[?4c", "\x1b[?0c"};
  }
  return shapes;
}

}  // namespace

TerminalStrings ReadTerminalStrings(int fd) {
  TerminalStrings strings;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return strings;
  int status = 0;
  if (setupterm(term, fd, &status) != OK) return strings;
  strings.keys = KeyStrings(term);
  strings.keypad_on = Capability("smkx");
  strings.keypad_off = Capability("rmkx");
  strings.cursor = ShapesFor(term);
  del_curterm(cur_term);
  return strings;
}

}  // namespace vorplex
