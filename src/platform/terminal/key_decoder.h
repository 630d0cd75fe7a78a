// Turns the bytes a terminal sends for its keys into PC keys: escape
// sequences into code 0 and a scan code, UTF-8 into code page 437.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/terminal.h"

namespace vorplex {

struct KeySequence {
  std::string bytes;
  PcKey key;
};

// A key pressed: its PC key, or none for a key that has no PC equivalent
// (it still counts as pressed).
using KeyPress = std::optional<PcKey>;

// The key sequences of the common terminal families: xterm (normal and
// application cursor mode, with Shift, Ctrl and Alt), tmux and screen, the
// Linux console, rxvt; and Esc before a letter or digit for Alt with it.
const std::vector<KeySequence>& CommonKeySequences();

class KeyDecoder {
 public:
  // `terminal_keys` (the terminal's own strings) take precedence over the
  // common forms; only sequences that start with Esc are used.
  explicit KeyDecoder(const std::vector<KeySequence>& terminal_keys = {});

  // Decodes `bytes`, appending every complete key to `keys`: an escape
  // sequence no table knows, or a character code page 437 lacks, as a key
  // without PC equivalent. Bytes of a sequence not yet complete are held for
  // the next call.
  void Feed(std::string_view bytes, std::vector<KeyPress>& keys);
  // Whether bytes are held that more bytes may complete.
  bool waiting() const { return !held_.empty(); }
  // No more bytes came for a short pause: a held lone Esc is the Esc key,
  // Esc and one more character Alt with it; anything else held is an
  // incomplete sequence and is dropped.
  void Pause(std::vector<KeyPress>& keys);

 private:
  void FeedByte(uint8_t byte, std::vector<KeyPress>& keys);
  void FeedEscape(uint8_t byte, std::vector<KeyPress>& keys);
  void FeedUtf8(uint8_t byte, std::vector<KeyPress>& keys);

  std::map<std::string, PcKey, std::less<>> sequences_;
  std::string held_;
  // The held escape sequence matches no known one; it is swallowed.
  bool unknown_ = false;
};

}  // namespace vorplex
