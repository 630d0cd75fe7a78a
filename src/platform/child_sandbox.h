// What a child process that decodes untrusted images gives up before it
// reads them.
#pragma once

#include <linux/filter.h>

#include <cstdint>
#include <vector>

namespace vorplex {

// The largest diskette image a decoder gives back.
constexpr uint64_t kLargestDecodedImage = 64ull << 20;

struct ChildLimits {
  uint64_t max_output = kLargestDecodedImage;  // bytes sent back, at most
  uint64_t memory_budget = 96ull << 20;  // address space beyond the fork's
  unsigned cpu_seconds = 4;
  int wall_milliseconds = 15000;  // before the parent kills it
};

// What a decoding child gives up: resource limits, new privileges, and
// every system call but reading, writing, read-only opens, memory
// management and exit, which end the process. Prepared in the parent
// before the fork, so that the child only applies it.
class ChildConfinement {
 public:
  explicit ChildConfinement(const ChildLimits& limits);
  // Applies it to the calling process. False when the filter could not be
  // installed (a kernel without seccomp); the limits are in force either
  // way.
  bool Apply() const;

 private:
  ChildLimits limits_;
  uint64_t address_space_;           // 0: not limited
  std::vector<sock_filter> filter_;  // empty: none on this machine
};

// False in a build with the address sanitizer, whose shadow memory leaves
// no room for a limit on the child's address space, which is then not set.
bool ChildAddressSpaceIsLimited();

}  // namespace vorplex
