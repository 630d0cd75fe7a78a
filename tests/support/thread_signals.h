// The signal mask of a thread of this process, as the kernel reports it.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "platform/base/helper_thread.h"

namespace vorplex::testing {

// The signals blocked on thread `tid`: bit n - 1 for signal n.
inline uint64_t BlockedSignalsOf(pid_t tid) {
  std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigBlk:", 0) == 0) {
      return std::stoull(line.substr(7), nullptr, 16);
    }
  }
  ADD_FAILURE() << "no SigBlk line for thread " << tid;
  return 0;
}

// Whether thread `tid` blocks every signal the program handles.
inline bool BlocksHandledSignals(pid_t tid) {
  uint64_t handled = 0;
  for (int number : kHandledSignals) handled |= uint64_t{1} << (number - 1);
  return (BlockedSignalsOf(tid) & handled) == handled;
}

}  // namespace vorplex::testing
