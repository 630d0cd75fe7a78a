// What a child process that decodes untrusted images gives up before it
// reads them.
#pragma once

#include <linux/filter.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/drives/child_file_access.h"

namespace vorplex {

// The largest diskette image a decoder gives back.
constexpr uint64_t kLargestDecodedImage = 64ull << 20;
// What a child sends beside the image's bytes, at most: the layers it took
// off, the parts it could not read, and its mark.
constexpr uint64_t kMostDecodedFraming = 128ull << 10;

struct ChildLimits {
  // Bytes sent back, at most.
  uint64_t max_output = kLargestDecodedImage + kMostDecodedFraming;
  uint64_t memory_budget = 96ull << 20;  // address space beyond the fork's
  unsigned cpu_seconds = 4;
  int wall_milliseconds = 15000;  // before the parent kills it
  // False: the files confined by a mount namespace even where Landlock
  // would do it, for tests.
  bool landlock = true;
};

// What a decoding child gives up: resource limits, new privileges, every
// file but its image and the disk-image library's own, and every system
// call but reading, writing, read-only opens, memory management without
// executable memory, and exit; the others end the process or fail.
// Prepared in the parent before the fork, so that the child only applies
// it.
class ChildConfinement {
 public:
  explicit ChildConfinement(const ChildLimits& limits);
  // What this machine cannot confine, in words; empty when it can confine
  // it all. A child is started only when it is empty.
  const std::string& Missing() const { return missing_; }
  // Applies it to the calling process, whose input is open as `input_fd`.
  // False when a part could not be put in force: the child must then
  // decode nothing.
  bool Apply(int input_fd) const;

 private:
  ChildLimits limits_;
  uint64_t address_space_;           // 0: not limited
  std::vector<sock_filter> filter_;  // empty: none on this machine
  ChildFileAccess files_;
  std::string missing_;
};

// False in a build with the address or thread sanitizer, whose shadow
// memory leaves no room for a limit on the child's address space, which is
// then not set.
bool ChildAddressSpaceIsLimited();

}  // namespace vorplex
