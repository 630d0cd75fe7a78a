// Runs a routine in a child process whose controlling terminal is a fresh
// 80 x 25 pseudo-terminal, and counts what it sends to that terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vorplex::bench {

struct PtyOutput {
  bool ok = false;     // the child ended with status 0
  int64_t bytes = 0;   // everything the terminal received
  int64_t frames = 0;  // updates that wrote cells (cursor hidden)
  double seconds = 0;  // from the start of the child to its end
};

// `routine` runs in the child; its result is the child's exit status.
PtyOutput RunInPty(const std::function<int()>& routine);

}  // namespace vorplex::bench
