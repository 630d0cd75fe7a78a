// Unbuffered writes to the printer's descriptor.
#pragma once

#include <cstdint>
#include <span>

namespace vorplex {

// How a write of every byte ended: 0 when all went out, the errno of a
// failed write, or kRefused when the descriptor took no byte and gave no
// reason. A closed pipe gives EPIPE instead of the signal.
inline constexpr int kRefused = -1;
int WriteEveryByte(int fd, std::span<const uint8_t> bytes);

}  // namespace vorplex
