// The keyboard buffer of PC keys, oldest first.
#pragma once

#include <deque>
#include <string>

#include "platform/terminal/terminal.h"
#include "shell/console.h"

namespace vorplex {

class Keyboard {
 public:
  Keyboard(Terminal& terminal, Console& console)
      : terminal_(terminal), console_(console) {}

  // The oldest key as one character, or code 0 and the scan code for an
  // extended key; empty when none is waiting. Never blocks.
  std::string PollKey();
  // The oldest key, waiting for one when the buffer is empty.
  PcKey TakeKey();
  // Waits for a key pressed after the call and leaves it in the buffer,
  // behind any keys already there; a key without PC equivalent (Shift
  // alone) ends the wait and leaves the buffer as it was.
  void WaitForKey();
  // Empties the buffer.
  void Clear() { buffer_.clear(); }
  bool empty() const { return buffer_.empty(); }

 private:
  // Moves the keys already typed into the buffer.
  void Collect();

  Terminal& terminal_;
  Console& console_;
  std::deque<PcKey> buffer_;
};

}  // namespace vorplex
