#include "pty_run.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string_view>

namespace vorplex::bench {

PtyOutput RunInPty(const std::function<int()>& routine) {
  PtyOutput output;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  auto start = std::chrono::steady_clock::now();
  pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) return output;
  if (child == 0) ::_exit(routine());

  // Frames are counted by the cursor-hiding sequence that starts each one;
  // a sequence split across reads is found through the kept tail.
  constexpr std::string_view kHide = "\x1b[?25l";
  std::string tail;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EIO once the child has closed the terminal
    output.bytes += got;
    std::string seen = tail + std::string(buffer, static_cast<size_t>(got));
    for (size_t at = seen.find(kHide); at != std::string::npos;
         at = seen.find(kHide, at + 1)) {
      if (at + kHide.size() > tail.size()) ++output.frames;
    }
    tail = seen.substr(seen.size() > kHide.size() ? seen.size() - kHide.size()
                                                  : 0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  output.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  ::close(master);
  output.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return output;
}

}  // namespace vorplex::bench
