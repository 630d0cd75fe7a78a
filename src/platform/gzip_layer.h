// The gzip layer of a compressed image taken off by zlib, which verifies
// every member's CRC-32 and length: the archive library skips them.
#pragma once

#include <cstdint>

namespace vorplex {

enum class GzipLayer {
  kNone,      // the input is not a gzip stream
  kTakenOff,  // decompressed whole, every check verified
  kDamaged,   // a check failed, the stream is cut short or too large
};

// When the open file `input_fd` is a gzip stream, writes what its members
// decompress to, back to back, to the empty file `output_fd`, at most
// `max_size` bytes. After the last member only padding (zero or Ctrl+Z
// bytes, as a transfer in blocks leaves) may follow.
GzipLayer TakeOffGzipLayer(int input_fd, int output_fd, uint64_t max_size);

}  // namespace vorplex
