#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/base/host_errors.h"
#include "platform/base/numbered_error.h"
#include "platform/printer/host_printer_io.h"
#include "platform/printer/host_printer_ports.h"

namespace vorplex {
namespace {

constexpr int kNotReady = 24;
constexpr int kSpoolerFault = 25;
constexpr int kUnavailable = 68;

class SpoolerPrinterPort : public PrinterPort {
 public:
  SpoolerPrinterPort(std::string command, std::chrono::milliseconds patience)
      : command_(std::move(command)), patience_(patience) {}
  ~SpoolerPrinterPort() override { EndJob(); }
  SpoolerPrinterPort(const SpoolerPrinterPort&) = delete;
  SpoolerPrinterPort& operator=(const SpoolerPrinterPort&) = delete;

  // A command that cannot be started, an empty one included, is a printer
  // that cannot be opened.
  void Open() override {
    if (fd_ >= 0) return;
    if (command_.empty()) RaiseError(kUnavailable);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) RaiseError(kUnavailable);
    pid_t pid = -1;
    bool started = Start(ends[0], pid);
    ::close(ends[0]);
    if (!started) {
      ::close(ends[1]);
      RaiseError(kUnavailable);
    }
    ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    fd_ = ends[1];
    pid_ = pid;
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    failed_ = false;
  }

  void Write(std::span<const uint8_t> bytes) override {
    if (fd_ < 0) RaiseError(kUnavailable);
    if (int status; HasEnded(status) && !Succeeded(status)) {
      Fail(kSpoolerFault);
    }
    int result = WriteEveryByteToPipe(fd_, bytes, patience_);
    if (result == 0) return;
    if (result == ETIMEDOUT) {
      LeaveToTheSystem();
      Fail(kNotReady);
    }
    if (result == kRefused) Fail(kUnavailable);
    if (result == EPIPE) Fail(kSpoolerFault);
    failed_ = true;
    RaiseHostError(result, HostOperation::kPrinter);
  }

  // A job whose writes already failed ends quietly: its error was raised.
  void Close() override {
    if (fd_ < 0) return;
    bool reported = failed_;
    int error = EndJob();
    if (error != 0 && !reported) RaiseError(error);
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
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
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

  [[noreturn]] void Fail(int error) {
    failed_ = true;
    RaiseError(error);
  }

  static bool Succeeded(int status) {
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // Reaps the command without waiting; true with its status once it ended.
  bool HasEnded(int& status) {
    if (pid_ < 0) return false;
    pid_t waited;
    do {
      waited = ::waitpid(pid_, &status, WNOHANG);
    } while (waited < 0 && errno == EINTR);
    if (waited == 0) return false;
    Forget();
    if (waited < 0) status = 0;  // reaped elsewhere: nothing is known
    return true;
  }

  // Waits at most the patience for the command to end.
  bool EndsInTime(int& status) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + patience_;
    while (!HasEnded(status)) {
      if (Clock::now() >= deadline) return false;
      if (pidfd_ >= 0) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline -
                                                                 Clock::now());
        WaitUntilReady(pidfd_, POLLIN, left);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    return true;
  }

  // Closes the pipe and waits for the command: 0 when it succeeded, 25
  // when it failed, 24 when it still runs after the patience.
  int EndJob() {
    if (fd_ < 0) return 0;
    ::close(fd_);
    fd_ = -1;
    if (pid_ < 0) return 0;
    int status = 0;
    if (!EndsInTime(status)) {
      LeaveToTheSystem();
      return kNotReady;
    }
    return Succeeded(status) ? 0 : kSpoolerFault;
  }

  // The command is never waited for again; the pipe to it is closed.
  void LeaveToTheSystem() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    Forget();
  }

  void Forget() {
    if (pidfd_ >= 0) ::close(pidfd_);
    pidfd_ = -1;
    pid_ = -1;
  }

  std::string command_;
  std::chrono::milliseconds patience_;
  int fd_ = -1;
  pid_t pid_ = -1;
  int pidfd_ = -1;  // readable once the command has ended, where supported
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<PrinterPort> MakeSpoolerPrinterPort(
    const std::string& command, std::chrono::milliseconds patience) {
  return std::make_unique<SpoolerPrinterPort>(command, patience);
}

}  // namespace vorplex
