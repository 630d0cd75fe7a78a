#include "support/own_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorplex::testing {

ChildEnd RunOnOwnTerminal(const std::function<void()>& body) {
  ChildEnd end;
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  EXPECT_EQ(grantpt(master), 0);
  EXPECT_EQ(unlockpt(master), 0);
  const std::string slave_path = ptsname(master);
  int slave = open(slave_path.c_str(), O_RDWR | O_NOCTTY);
  EXPECT_GE(slave, 0);
  pid_t child = fork();
  if (child == 0) {
    setsid();
    int tty = open(slave_path.c_str(), O_RDWR);  // becomes the controlling one
    dup2(tty, STDIN_FILENO);
    dup2(tty, STDOUT_FILENO);
    // An exception that leaves the body is one nobody catches.
    [&]() noexcept { body(); }();
    _exit(0);
  }
  // The child's output is read away so that it never waits for room.
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 20) > 0) {
      char drain[4096];
      ssize_t got = read(master, drain, sizeof drain);
      if (got > 0) end.output.append(drain, static_cast<size_t>(got));
    }
    if (waitpid(child, &end.status, WNOHANG) == child) break;
  }
  for (pollfd ready{master, POLLIN, 0}; poll(&ready, 1, 0) > 0;) {
    char rest[4096];
    ssize_t got = read(master, rest, sizeof rest);
    if (got <= 0) break;
    end.output.append(rest, static_cast<size_t>(got));
  }
  tcgetattr(slave, &end.after);
  close(slave);
  close(master);
  return end;
}

}  // namespace vorplex::testing
