// The gzip layer of a compressed image, decompressed by libdeflate or zlib,
// which verify every member's CRC-32 and length (the archive library skips
// them).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vorplex {

// True when the open file `fd` begins as a gzip stream.
bool IsGzipStream(int fd);

// What the short gzip stream of one member in the open file `input_fd`
// decompresses to, whole, by libdeflate, its checks verified; nothing for
// a longer stream, one of more members, one larger than `max_size` or a
// damaged one, which SpoolGzipStream reads and judges.
std::optional<std::vector<uint8_t>> DecompressShortGzipStream(
    int input_fd, uint64_t max_size);

// Writes what the gzip stream in the open file `input_fd` decompresses to,
// all its members back to back, to the empty file `fd`, by zlib; after the
// last member only padding (zero or Ctrl+Z bytes, as a transfer in blocks
// leaves) may follow. False when a check fails, the stream is cut short,
// or it would be larger than `max_size`.
bool SpoolGzipStream(int input_fd, int fd, uint64_t max_size);

}  // namespace vorplex
