// Reads and writes of a whole span of bytes over a descriptor, made again
// where a signal interrupted them (EINTR) or they moved part of the bytes.
// Async-signal-safe: the signal handlers write with them too.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace vorplex {

// How far a transfer got: all of its bytes, or fewer where it met the end
// of the file (a read), a write that took no byte (error 0) or a failure
// (error holds its errno).
struct Transfer {
  size_t done = 0;
  int error = 0;
};

Transfer WriteWhole(int fd, std::span<const uint8_t> bytes);
// At `offset` of a file, which the transfer leaves where it was.
Transfer WriteWholeAt(int fd, std::span<const uint8_t> bytes, uint64_t offset);
Transfer ReadWholeAt(int fd, std::span<uint8_t> out, uint64_t offset);

}  // namespace vorplex
