// A child process on a pseudo terminal of its own, for tests of what the
// program does to its terminal when it ends or is signalled.
#pragma once

#include <termios.h>

#include <functional>
#include <string>

namespace vorplex::testing {

struct ChildEnd {
  int status = 0;      // as waitpid gives it
  termios after{};     // the terminal's settings once the child has ended
  std::string output;  // what the child wrote to the terminal
};

// Runs `body` in a child whose controlling terminal, standard input and
// standard output are a new pseudo terminal in its usual cooked mode. An
// exception that leaves `body` is one nobody catches.
ChildEnd RunOnOwnTerminal(const std::function<void()>& body);

}  // namespace vorplex::testing
