/*
 * Forks a child onto a new pseudo-terminal and serves it from one poll loop until the terminal
 * closes. Keys the child asks for arrive on a pipe and are written to the master side, so that
 * they reach the child as terminal input; what the child prints is read from the master and goes
 * through FrameCounter. A second pipe holds the report, which is read after the child has been
 * reaped. A failure to set up returns the output with `ok` still false.
 */
#include "pty_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace vorplex::bench {
namespace {

// A write may take fewer bytes than offered, so the rest is offered again; false means that some
// bytes were not written.
bool WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    ssize_t put = ::write(fd, bytes, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

// Counts frames by the cursor-hiding sequence that starts each one; a
// sequence split across reads is found through the kept tail.
class FrameCounter {
 public:
  void Add(std::string_view bytes, PtyOutput& output) {
    constexpr std::string_view kHide = "\x1b[?25l";
    output.bytes += static_cast<int64_t>(bytes.size());
    std::string seen = tail_ + std::string(bytes);
    for (size_t at = seen.find(kHide); at != std::string::npos;
         at = seen.find(kHide, at + 1)) {
      // The tail can hold a whole sequence that the last call counted, so a match must reach into
      // the new bytes. With a 6-byte tail, a match at 0 ends at 6 and is skipped; one at 1 ends at
      // 7 and counts.
      if (at + kHide.size() > tail_.size()) ++output.frames;
    }
    tail_ = seen.substr(seen.size() > kHide.size() ? seen.size() - kHide.size()
                                                   : 0);
  }

 private:
  std::string tail_;
};

}  // namespace

void PtyLink::Type(char key) { WriteAll(keys_fd_, &key, 1); }

void PtyLink::Report(std::string_view text) {
  WriteAll(report_fd_, text.data(), text.size());
}

PtyOutput RunInPty(const std::function<int(PtyLink&)>& routine) {
  PtyOutput output;
  int keys[2];
  int report[2];
  if (::pipe2(keys, O_CLOEXEC) != 0) return output;
  if (::pipe2(report, O_CLOEXEC) != 0) {
    ::close(keys[0]);
    ::close(keys[1]);
    return output;
  }
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  auto start = std::chrono::steady_clock::now();
  pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
  if (child == 0) {
    PtyLink link(keys[1], report[1]);
    ::_exit(routine(link));
  }
  ::close(keys[1]);
  ::close(report[1]);
  // The parent's write ends had to be closed by now, or reading the two pipes would never come to
  // an end.
  if (child < 0) {
    ::close(keys[0]);
    ::close(report[0]);
    return output;
  }

  FrameCounter frames;
  char buffer[65536];
  pollfd watched[2] = {{master, POLLIN, 0}, {keys[0], POLLIN, 0}};
  for (;;) {
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (watched[1].revents != 0) {
      ssize_t got = ::read(keys[0], buffer, sizeof buffer);
      if (got > 0) {
        WriteAll(master, buffer, static_cast<size_t>(got));
      } else {
        // poll ignores a negative descriptor; left in place, the hung-up pipe would wake the loop
        // without pause while terminal output is still being drained.
        watched[1].fd = -1;  // the child has ended
      }
    }
    if (watched[0].revents != 0) {
      ssize_t got = ::read(master, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;  // EIO once the child has closed the terminal
      frames.Add(std::string_view(buffer, static_cast<size_t>(got)), output);
    }
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Taken after the child is reaped and before the report is read, so the time covers the fork and
  // the whole run of the child.
  output.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  // Nothing drains this pipe while the child runs, so a report has to fit into the pipe's buffer.
  for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) {
    output.report.append(buffer, static_cast<size_t>(got));
  }
  ::close(master);
  ::close(keys[0]);
  ::close(report[0]);
  output.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return output;
}

}  // namespace vorplex::bench
