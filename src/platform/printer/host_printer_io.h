// Unbuffered writes to the printer's descriptor.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>

namespace vorplex {

// How a write of every byte ended: 0 when all went out, the errno of a
// failed write, or kRefused when the descriptor took no byte and gave no
// reason.
inline constexpr int kRefused = -1;
// To a pipe or socket: a closed one gives EPIPE instead of the signal. Both
// writers give ETIMEDOUT when a non-blocking descriptor takes no byte for
// `patience`.
int WriteEveryByteToPipe(int fd, std::span<const uint8_t> bytes,
                         std::chrono::milliseconds patience);
// To a file or device, which never raises SIGPIPE, without the signal
// masking that a pipe needs.
int WriteEveryByte(int fd, std::span<const uint8_t> bytes,
                   std::chrono::milliseconds patience);
// Waits at most `patience` for one of `events` on `fd`; false when the
// time ran out.
bool WaitUntilReady(int fd, int16_t events, std::chrono::milliseconds patience);

}  // namespace vorplex
