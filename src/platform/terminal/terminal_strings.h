// What the terminal named by TERM says about itself in the terminfo
// database: the strings its keys send, keypad mode and cursor shapes.
#pragma once

#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/screen_writer.h"

namespace vorplex {

struct TerminalStrings {
  std::vector<KeySequence> keys;
  std::string keypad_on;
  std::string keypad_off;
  CursorShapes cursor;
};

// Reads the terminfo entry of TERM for the terminal on `fd`; an unknown or
// missing TERM gives no strings (the common key forms still apply).
TerminalStrings ReadTerminalStrings(int fd);

}  // namespace vorplex
