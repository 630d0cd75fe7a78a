#include "platform/decoding_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>

#include "platform/numbered_error.h"

namespace vorplex {
namespace {

void ResetSignals() {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal == SIGKILL || signal == SIGSTOP) continue;
    sigaction(signal, &default_action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Standard input and output become /dev/null, so that nothing the
// libraries print reaches the terminal.
void SilenceStandardFiles() {
  int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  for (int fd = 0; fd <= 2; ++fd) {
    if (null >= 0) dup2(null, fd);
  }
  if (null > 2) close(null);
}

// Keeps the descriptors of `files` and the standard ones; everything else
// the child inherited is closed.
void CloseAllBut(const DecoderFiles& files) {
  int keep[] = {0,
                1,
                2,
                files.input,
                files.output,
                files.scratch[0],
                files.scratch[1],
                files.scratch[2]};
  std::sort(std::begin(keep), std::end(keep));
  unsigned first = 0;
  for (int fd : keep) {
    if (static_cast<unsigned>(fd) > first) {
      close_range(first, static_cast<unsigned>(fd) - 1, 0);
    }
    first = static_cast<unsigned>(fd) + 1;
  }
  close_range(first, ~0u, 0);
}

// Written after the decoded bytes by a child whose decoder succeeded.
using SuccessMark = std::array<uint8_t, 16>;

[[noreturn]] void RunChild(int input_fd, int output_fd, ChildDecoder decoder,
                           const ChildConfinement& confinement,
                           const SuccessMark& mark) {
  ResetSignals();
  // The input opened anew, so that the child's reads move no offset the
  // parent shares; both files clear of the standard ones, which are
  // replaced.
  const std::string input_name = "/proc/self/fd/" + std::to_string(input_fd);
  int own_input = open(input_name.c_str(), O_RDONLY | O_CLOEXEC);
  input_fd = own_input < 0 ? -1 : fcntl(own_input, F_DUPFD_CLOEXEC, 3);
  output_fd = fcntl(output_fd, F_DUPFD_CLOEXEC, 3);
  if (input_fd < 0 || output_fd < 0) _exit(2);
  SilenceStandardFiles();
  DecoderFiles files{input_fd, output_fd, {}};
  for (int& scratch : files.scratch) {
    scratch = memfd_create("scratch", MFD_CLOEXEC);
    if (scratch < 0) _exit(2);
  }
  CloseAllBut(files);
  if (!confinement.Apply(files.input)) _exit(3);
  bool decoded = false;
  try {
    decoded = decoder(files);
  } catch (...) {
    decoded = false;
  }
  decoded = decoded && WriteAllTo(files.output, mark.data(), mark.size());
  // The parent sees the end of the output now, not once this process has
  // freed its memory.
  close(files.output);
  _exit(decoded ? 0 : 1);
}

// Reads the child's output until it closes its end, the output passes the
// limit or the time is up; false in the two last cases.
bool Collect(int fd, const ChildLimits& limits, std::vector<uint8_t>& bytes) {
  using Clock = std::chrono::steady_clock;
  const auto deadline =
      Clock::now() + std::chrono::milliseconds(limits.wall_milliseconds);
  uint8_t buffer[1 << 16];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - Clock::now())
                    .count();
    if (left <= 0) return false;
    pollfd ready{fd, POLLIN, 0};
    int polled = poll(&ready, 1, static_cast<int>(left));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return false;
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (bytes.size() + static_cast<size_t>(got) > limits.max_output) {
      return false;
    }
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
}

void Reap(pid_t pid, bool kill_first) {
  if (kill_first) kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Takes the mark off the end of `bytes`; false when it is not there.
bool TakeMark(std::vector<uint8_t>& bytes, const SuccessMark& mark) {
  if (bytes.size() < mark.size() ||
      !std::equal(mark.begin(), mark.end(),
                  bytes.end() - static_cast<std::ptrdiff_t>(mark.size()))) {
    return false;
  }
  bytes.resize(bytes.size() - mark.size());
  return true;
}

}  // namespace

bool WriteAllTo(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t put = write(fd, bytes, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

EndingChildren::~EndingChildren() {
  for (pid_t pid : pids_) Reap(pid, false);
}

void EndingChildren::ReapEnded() {
  std::erase_if(pids_, [](pid_t pid) {
    pid_t waited;
    do {
      waited = waitpid(pid, nullptr, WNOHANG);
    } while (waited < 0 && errno == EINTR);
    return waited != 0;
  });
}

std::vector<uint8_t> DecodeInChild(int input_fd, ChildDecoder decoder,
                                   const ChildLimits& limits,
                                   EndingChildren* ending) {
  if (ending != nullptr) ending->ReapEnded();
  const ChildConfinement confinement(limits);
  if (!confinement.Missing().empty()) RaiseError(57, confinement.Missing());
  SuccessMark mark;
  if (getrandom(mark.data(), mark.size(), 0) !=
      static_cast<ssize_t>(mark.size())) {
    RaiseError(57);
  }
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) RaiseError(57);
  pid_t pid = fork();
  if (pid < 0) {
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    RaiseError(57);
  }
  if (pid == 0) {
    RunChild(input_fd, pipe_ends[1], decoder, confinement, mark);
  }
  close(pipe_ends[1]);
  std::vector<uint8_t> bytes;
  bool collected = false;
  try {
    collected = Collect(pipe_ends[0], limits, bytes);
  } catch (...) {
    close(pipe_ends[0]);
    Reap(pid, true);
    throw;
  }
  close(pipe_ends[0]);
  const bool succeeded = collected && TakeMark(bytes, mark);
  if (succeeded && ending != nullptr) {
    ending->Add(pid);
  } else {
    Reap(pid, !succeeded);
  }
  if (!succeeded) RaiseError(57);
  return bytes;
}

}  // namespace vorplex
