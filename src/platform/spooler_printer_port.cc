/*
 * Feeds printed bytes to a shell command through a pipe and turns its failures into printer error
 * numbers. Open starts the command on the read end, Write fills the write end, and Close or the
 * destructor shuts that end, so that the command meets end of input, then waits for it to exit. An
 * open job is one with fd_ set, while failed_ remembers that a write error has already been
 * raised.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host_errors.h"
#include "platform/host_printer_io.h"
#include "platform/host_printer_ports.h"
#include "platform/numbered_error.h"

extern char** environ;

namespace vorplex {
namespace {

constexpr int kSpoolerFault = 25;

class SpoolerPrinterPort : public PrinterPort {
 public:
  explicit SpoolerPrinterPort(std::string command)
      : command_(std::move(command)) {}
  ~SpoolerPrinterPort() override { EndJob(); }
  SpoolerPrinterPort(const SpoolerPrinterPort&) = delete;
  SpoolerPrinterPort& operator=(const SpoolerPrinterPort&) = delete;

  void Open() override {
    if (fd_ >= 0) return;
    int ends[2];
    // Close-on-exec keeps the write end out of the command; holding a copy, it would never see end
    // of input and the wait in EndJob would not return.
    if (::pipe2(ends, O_CLOEXEC) != 0) RaiseError(kSpoolerFault);
    pid_t pid = -1;
    // The read end is closed whether or not the start worked: while this process held it, writing
    // to a command that has ended could not fail with EPIPE.
    bool started = Start(ends[0], pid);
    ::close(ends[0]);
    if (!started) {
      ::close(ends[1]);
      RaiseError(kSpoolerFault);
    }
    fd_ = ends[1];
    pid_ = pid;
    failed_ = false;
  }

  void Write(std::span<const uint8_t> bytes) override {
    if (fd_ < 0) RaiseError(68);
    int result = WriteEveryByteToPipe(fd_, bytes);
    if (result == 0) return;
    failed_ = true;
    if (result == kRefused) RaiseError(68);
    if (result == EPIPE) RaiseError(kSpoolerFault);
    RaiseHostError(result, HostOperation::kPrinter);
  }

  // A job whose writes already failed ends quietly: its error was raised.
  void Close() override {
    if (fd_ < 0) return;
    bool reported = failed_;
    if (!EndJob() && !reported) RaiseError(kSpoolerFault);
  }

 private:
  // Runs the command with its standard input on `input` and its output
  // discarded, so that nothing it says reaches the screen.
  bool Start(int input, pid_t& pid) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null",
                                     O_WRONLY, 0);
    // The actions run in order, so standard error copies the output already sent to /dev/null.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Ignored signals and the signal mask survive an exec, so both are put back to their defaults
    // for the command.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP,
                       SIGTTIN, SIGTTOU, SIGCHLD}) {
      sigaddset(&defaults, signal);
    }
    sigset_t no_mask;
    sigemptyset(&no_mask);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &no_mask);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    char shell[] = "/bin/sh";
    char dash_c[] = "-c";
    char* arguments[] = {shell, dash_c, command_.data(), nullptr};
    int result =
        ::posix_spawn(&pid, shell, &actions, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0;
  }

  // Closes the pipe and waits for the command; true when it succeeded.
  bool EndJob() {
    // Makes the destructor harmless after Close or when Open never succeeded.
    if (fd_ < 0) return true;
    ::close(fd_);
    fd_ = -1;
    int status = 0;
    pid_t waited;
    do {
      waited = ::waitpid(pid_, &status, 0);
    } while (waited < 0 && errno == EINTR);
    pid_ = -1;
    // A nonzero exit, death by a signal and a failed wait all count as failure.
    return waited >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::string command_;
  int fd_ = -1;
  pid_t pid_ = -1;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<PrinterPort> MakeSpoolerPrinterPort(
    const std::string& command) {
  return std::make_unique<SpoolerPrinterPort>(command);
}

}  // namespace vorplex
