/*
 * Pushes a whole span of bytes into a descriptor and returns the outcome as a number. The pipe
 * writer runs the plain one under a SIGPIPE mask. The plain one alternates writing with waiting
 * for room, and each wait gets the full patience anew.
 */
#include "platform/printer/host_printer_io.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/base/whole_transfer.h"

namespace vorplex {
namespace {

// Blocks SIGPIPE for its lifetime; a SIGPIPE raised meanwhile by a write to
// a closed pipe is taken out before the mask is restored.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    // Asked before any write, so the destructor leaves a SIGPIPE that was already pending.
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~SigpipeBlock() {
    if (raised_ && !was_pending_) {
      timespec no_wait{};
      // Still pending, it would be delivered on unblocking; the zero timeout returns at once if
      // none is there.
      while (sigtimedwait(&pipe_, nullptr, &no_wait) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;
  void NoteBrokenPipe() { raised_ = true; }

 private:
  sigset_t pipe_;
  sigset_t old_;
  bool was_pending_ = false;
  bool raised_ = false;
};

}  // namespace

bool WaitUntilReady(int fd, int16_t events,
                    std::chrono::milliseconds patience) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + patience;
  for (;;) {
    // Rounded up, so 0.4 ms left polls for 1 ms instead of spinning at 0.
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd watched{fd, events, 0};
    int ready = ::poll(&watched, 1,
                       static_cast<int>(std::max<int64_t>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    // A hang-up or error on the descriptor counts as ready, so the next write reports it.
    return ready > 0;
  }
}

int WriteEveryByteToPipe(int fd, std::span<const uint8_t> bytes,
                         std::chrono::milliseconds patience) {
  SigpipeBlock block;
  int result = WriteEveryByte(fd, bytes, patience);
  if (result == EPIPE) block.NoteBrokenPipe();
  return result;
}

int WriteEveryByte(int fd, std::span<const uint8_t> bytes,
                   std::chrono::milliseconds patience) {
  while (!bytes.empty()) {
    const Transfer written = WriteWhole(fd, bytes);
    // With 60 of 100 bytes done, only the last 40 are tried again.
    bytes = bytes.subspan(written.done);
    if (bytes.empty()) break;
    if (written.error == 0) return kRefused;
    if (written.error != EAGAIN && written.error != EWOULDBLOCK) {
      return written.error;
    }
    // No room: wait until the reader takes bytes, goes, or takes too long.
    if (!WaitUntilReady(fd, POLLOUT, patience)) return ETIMEDOUT;
  }
  return 0;
}

}  // namespace vorplex
