// The gzip layer of a compressed image, decompressed by libdeflate or zlib,
// which verify every member's CRC-32 and length (the archive library skips
// them).
#pragma once

#include <cstdint>

namespace vorplex {

// True when the open file `fd` begins as a gzip stream.
bool IsGzipStream(int fd);

// Writes what the gzip stream in the open file `input_fd` decompresses to,
// all its members back to back, to the empty file `fd`; after the last
// member only padding (zero or Ctrl+Z bytes, as a transfer in blocks
// leaves) may follow. False when a check fails, the stream is cut short,
// or it would be larger than `max_size`. A short stream of one member is
// decompressed whole by libdeflate, any other by zlib.
bool SpoolGzipStream(int input_fd, int fd, uint64_t max_size);

}  // namespace vorplex
