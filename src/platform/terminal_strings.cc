/*
 * Looks up in the terminfo database what the terminal named by TERM sends and accepts. setupterm
 * loads the entry that the tigetstr calls then read, so the lookups come between it and
 * del_curterm, and each result is copied into a std::string before the entry is freed. A
 * capability the entry lacks leaves its string empty or its key out of the list.
 */
#include "platform/terminal_strings.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>
#include <string_view>

namespace vorplex {
namespace {

std::string Capability(const char* name) {
  char* value = tigetstr(name);
  // tigetstr gives (char*)-1 for a name that is no string capability and null for one the entry
  // lacks; both become an empty string.
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

struct NamedKey {
  const char* capability;
  PcKey key;
};

constexpr PcKey Extended(uint8_t scan) { return PcKey{0, scan}; }

// In the names from kLFT5 to kDC5 the 5 is xterm's modifier for Ctrl, so kLFT5 is Ctrl+Left, with
// code 115.
constexpr NamedKey kNamedKeys[] = {
    {"kcuu1", Extended(72)},  {"kcud1", Extended(80)},
    {"kcub1", Extended(75)},  {"kcuf1", Extended(77)},
    {"khome", Extended(71)},  {"kend", Extended(79)},
    {"kpp", Extended(73)},    {"knp", Extended(81)},
    {"kich1", Extended(82)},  {"kdch1", Extended(83)},
    {"kcbt", Extended(15)},   {"kLFT5", Extended(115)},
    {"kRIT5", Extended(116)}, {"kHOM5", Extended(119)},
    {"kEND5", Extended(117)}, {"kUP5", Extended(141)},
    {"kDN5", Extended(145)},  {"kPRV5", Extended(132)},
    {"kNXT5", Extended(118)}, {"kIC5", Extended(146)},
    {"kDC5", Extended(147)},  {"kf1", Extended(59)},
    {"kf2", Extended(60)},    {"kf3", Extended(61)},
    {"kf4", Extended(62)},    {"kf5", Extended(63)},
    {"kf6", Extended(64)},    {"kf7", Extended(65)},
    {"kf8", Extended(66)},    {"kf9", Extended(67)},
    {"kf10", Extended(68)},   {"kf11", Extended(133)},
    {"kf12", Extended(134)},
};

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
  // With a status pointer setupterm returns an error for an unknown terminal instead of printing a
  // message and ending the program.
  if (setupterm(term, fd, &status) != OK) return strings;
  for (const NamedKey& named : kNamedKeys) {
    std::string bytes = Capability(named.capability);
    if (!bytes.empty()) strings.keys.push_back({bytes, named.key});
  }
  strings.keypad_on = Capability("smkx");
  strings.keypad_off = Capability("rmkx");
  strings.cursor = ShapesFor(term);
  del_curterm(cur_term);
  return strings;
}

}  // namespace vorplex
