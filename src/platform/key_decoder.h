// Turns the bytes a terminal sends for its keys into PC keys: escape
// sequences into code 0 and a scan code, UTF-8 into code page 437.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal.h"

namespace vorplex {

struct KeySequence {
  std::string bytes;
  PcKey key;
};

// The key sequences of the common terminal families: xterm (normal and
// application cursor mode), tmux and screen, the Linux console, rxvt.
const std::vector<KeySequence>& CommonKeySequences();

class KeyDecoder {
 public:
  // `terminal_keys` (the terminal's own strings) take precedence over the
  // common forms; only sequences that start with Esc are used.
  explicit KeyDecoder(const std::vector<KeySequence>& terminal_keys = {});

  // Decodes `bytes`, appending every complete key to `keys`. Bytes of a
  // sequence not yet complete are held for the next call.
  void Feed(std::string_view bytes, std::vector<PcKey>& keys);
  // Whether bytes are held that more bytes may complete.
  bool waiting() const { return !held_.empty(); }
  // No more bytes came for a short pause: a held lone Esc is the Esc key;
  // anything else held is an incomplete sequence and is dropped.
  void Pause(std::vector<PcKey>& keys);

 private:
  void FeedByte(uint8_t byte, std::vector<PcKey>& keys);
  void FeedEscape(uint8_t byte, std::vector<PcKey>& keys);
  void FeedUtf8(uint8_t byte, std::vector<PcKey>& keys);

  std::map<std::string, PcKey, std::less<>> sequences_;
  std::string held_;
  // The held escape sequence matches no known one; it is swallowed.
  bool unknown_ = false;
};

}  // namespace vorplex
