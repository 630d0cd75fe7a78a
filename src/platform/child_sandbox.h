// What a child process that decodes untrusted images gives up before it
// reads them.
#pragma once

#include <cstdint>

namespace vorplex {

// The largest diskette image a decoder gives back.
constexpr uint64_t kLargestDecodedImage = 64ull << 20;

struct ChildLimits {
  uint64_t max_output = kLargestDecodedImage;  // bytes sent back, at most
  uint64_t memory_budget = 96ull << 20;  // address space beyond the fork's
  unsigned cpu_seconds = 4;
  int wall_milliseconds = 15000;  // before the parent kills it
};

// Sets the child's resource limits, forbids new privileges and installs a
// system-call filter that allows reading, writing, read-only opens, memory
// management and exit. Anything else ends the process. Returns false when
// the filter could not be installed (a kernel without seccomp); the limits
// are in force either way.
bool ConfineDecodingChild(const ChildLimits& limits);

// False in a build with the address sanitizer, whose shadow memory leaves
// no room for a limit on the child's address space, which is then not set.
bool ChildAddressSpaceIsLimited();

}  // namespace vorplex
