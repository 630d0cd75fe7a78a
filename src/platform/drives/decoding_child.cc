#include "platform/drives/decoding_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <iterator>
#include <string>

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

}  // namespace

void RunDecodingChild(int input_fd, int output_fd, ChildDecoder decoder,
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

}  // namespace vorplex
