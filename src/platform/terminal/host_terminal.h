// The user's terminal as the program's screen and keyboard: raw mode on the
// controlling terminal, our own escape-sequence writer and key decoder.
#pragma once

#include <memory>
#include <string>

#include "platform/terminal/terminal.h"

namespace vorplex {

// Opens the terminal the program runs in, working in character set
// `codeset`; returns null with a message in `error` when standard input or
// output is not a terminal. The terminal is restored when the object is
// destroyed and on every way the process ends.
std::unique_ptr<Terminal> OpenHostTerminal(const std::string& codeset,
                                           std::string& error);

}  // namespace vorplex
