#include "platform/terminal/tty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/base/helper_thread.h"
#include "platform/base/whole_transfer.h"
#include "platform/printer/held_bytes.h"

namespace vorplex {
namespace {

// Besides the handled signals, those a fault of the running thread raises
// (a read of a mapped file that the disk cannot give, say): never blocked,
// taken on the thread that faulted, they end the program with the terminal
// put back.
constexpr std::array<int, 4> kFaultSignals = {SIGBUS, SIGSEGV, SIGILL, SIGFPE};
constexpr std::array<int, kHandledSignals.size() + kFaultSignals.size()>
    kSessionSignals = [] {
      std::array<int, kHandledSignals.size() + kFaultSignals.size()> all{};
      size_t at = 0;
      for (int number : kHandledSignals) all[at++] = number;
      for (int number : kFaultSignals) all[at++] = number;
      return all;
    }();
constexpr size_t kSignalCount = kSessionSignals.size();

// Set by a handler on the program's thread, read by the frame thread.
using SignalFlag = std::atomic<bool>;
static_assert(SignalFlag::is_always_lock_free);

// A signal handler can reach no object, so what the handlers need lives in
// this one record: written while the session opens, before any handler is
// installed, and cleared after they are removed; the handlers themselves
// only set the two flags and write to the self-pipe. Only one session can
// be open at a time.
struct SignalContext {
  int tty = -1;
  int wake_write = -1;
  termios saved{};
  termios raw{};
  char start[256] = {};
  size_t start_length = 0;
  char restore[256] = {};
  size_t restore_length = 0;
  SignalFlag resized{false};
  SignalFlag resumed{false};
  // Set while the terminal is put back (the program ending or suspended):
  // a helper thread then writes nothing, and the one write it may have in
  // hand is waited for before the terminal's own mode returns.
  SignalFlag quiet{false};
  SignalFlag helper_writing{false};
  // What each handled signal did before the session, put back before the
  // signal is raised again, and whether the session took it over.
  struct sigaction old_actions[kSignalCount] = {};
  bool installed[kSignalCount] = {};
  std::terminate_handler old_terminate = nullptr;
};
SignalContext signal_context;

int SignalIndex(int signal_number) {
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (kSessionSignals[i] == signal_number) return static_cast<int>(i);
  }
  return -1;
}

bool EndsTheProgram(int signal_number) {
  return signal_number != SIGTSTP && signal_number != SIGCONT &&
         signal_number != SIGWINCH;
}

void WriteAll(int fd, const char* bytes, size_t length) {
  WriteWhole(fd, std::span(reinterpret_cast<const uint8_t*>(bytes), length));
}

// The terminal as it was before the session: the restore bytes, then the
// saved mode, once no helper thread writes. Async-signal-safe.
void PutTerminalBack() {
  SignalContext& c = signal_context;
  c.quiet.store(true);
  // A write blocked for longer (a stopped terminal) is not waited for.
  constexpr int kMostWaits = 100;
  const timespec pause{0, 1'000'000};
  for (int waits = 0; waits < kMostWaits && c.helper_writing.load(); ++waits) {
    nanosleep(&pause, nullptr);
  }
  WriteAll(c.tty, c.restore, c.restore_length);
  tcsetattr(c.tty, TCSADRAIN, &c.saved);
}

void Wake() {
  char byte = 0;
  [[maybe_unused]] ssize_t ignored = write(signal_context.wake_write, &byte, 1);
}

void Unblock(int signal_number) {
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
}

void SetDefaultAndRaise(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  Unblock(signal_number);
  raise(signal_number);
}

// The signal again, now taken as it was before the session.
void RaiseToOldAction(int signal_number) {
  int index = SignalIndex(signal_number);
  if (index < 0) {
    SetDefaultAndRaise(signal_number);
    return;
  }
  sigaction(signal_number, &signal_context.old_actions[index], nullptr);
  Unblock(signal_number);
  raise(signal_number);
}

void InstallHandler(int signal_number, void (*handler)(int),
                    struct sigaction* old) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int other : kHandledSignals) {
    if (other != SIGCONT) sigaddset(&action.sa_mask, other);
  }
  sigaction(signal_number, &action, old);
}

// The terminal and a file printer's held bytes first, then what the signal
// did before the session.
void OnEndSignal(int signal_number) {
  PutTerminalBack();
  HandOverHeldBytes();
  RaiseToOldAction(signal_number);
}

// An exception nobody catches, or std::terminate called: the terminal back
// before the old handler aborts.
void OnTerminate() {
  PutTerminalBack();
  HandOverHeldBytes();
  std::terminate_handler old = signal_context.old_terminate;
  if (old != nullptr) old();
  std::abort();
}

void OnSuspend(int signal_number);

void OnResume(int) {
  int saved_errno = errno;
  SignalContext& c = signal_context;
  tcsetattr(c.tty, TCSADRAIN, &c.raw);
  WriteAll(c.tty, c.start, c.start_length);
  c.quiet.store(false);
  c.resumed.store(true);
  Wake();
  errno = saved_errno;
}

void OnSuspend(int signal_number) {
  int saved_errno = errno;
  PutTerminalBack();
  SetDefaultAndRaise(signal_number);  // stops here until SIGCONT
  InstallHandler(SIGTSTP, OnSuspend, nullptr);
  // Continued: raw again at once, whether or not the SIGCONT handler has
  // already run.
  OnResume(SIGCONT);
  errno = saved_errno;
}

void OnResize(int) {
  int saved_errno = errno;
  signal_context.resized.store(true);
  Wake();
  errno = saved_errno;
}

void CopyInto(char (&target)[256], size_t& length, std::string_view bytes) {
  length = std::min(bytes.size(), sizeof target);
  std::memcpy(target, bytes.data(), length);
}

termios RawMode(const termios& saved) {
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP |
                                        INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace

std::unique_ptr<TtySession> TtySession::Open(std::string_view start,
                                             std::string_view restore,
                                             std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "standard input and output must be a terminal";
    return nullptr;
  }
  if (signal_context.tty >= 0) {
    error = "the terminal is already in use";
    return nullptr;
  }
  int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) {
    error = std::string("cannot open the terminal: ") + std::strerror(errno);
    return nullptr;
  }
  termios saved{};
  int pipe_ends[2];
  if (tcgetattr(tty, &saved) != 0 ||
      pipe2(pipe_ends, O_NONBLOCK | O_CLOEXEC) != 0) {
    error = std::string("cannot set up the terminal: ") + std::strerror(errno);
    close(tty);
    return nullptr;
  }
  SignalContext& c = signal_context;
  c.tty = tty;
  c.wake_write = pipe_ends[1];
  c.saved = saved;
  c.raw = RawMode(saved);
  CopyInto(c.start, c.start_length, start);
  CopyInto(c.restore, c.restore_length, restore);
  c.resized.store(false);
  c.resumed.store(false);
  c.quiet.store(false);

  std::unique_ptr<TtySession> session(new TtySession(tty, pipe_ends[0]));
  for (size_t i = 0; i < kSignalCount; ++i) {
    int number = kSessionSignals[i];
    sigaction(number, nullptr, &c.old_actions[i]);
    // A signal ignored by whoever started the program stays ignored (abort
    // ends the program all the same).
    if (EndsTheProgram(number) && number != SIGABRT &&
        c.old_actions[i].sa_handler == SIG_IGN) {
      continue;
    }
    void (*handler)(int) = number == SIGTSTP    ? OnSuspend
                           : number == SIGCONT  ? OnResume
                           : number == SIGWINCH ? OnResize
                                                : OnEndSignal;
    InstallHandler(number, handler, nullptr);
    c.installed[i] = true;
  }
  c.old_terminate = std::set_terminate(OnTerminate);
  tcsetattr(tty, TCSADRAIN, &c.raw);
  WriteAll(tty, c.start, c.start_length);
  return session;
}

TtySession::TtySession(int tty, int wake_read)
    : tty_(tty), wake_read_(wake_read) {}

TtySession::~TtySession() {
  // The terminal is back before the old handlers are: a signal meanwhile
  // waits, and then finds it restored.
  SignalContext& c = signal_context;
  sigset_t handled, old_mask;
  sigemptyset(&handled);
  for (int number : kHandledSignals) sigaddset(&handled, number);
  pthread_sigmask(SIG_BLOCK, &handled, &old_mask);
  PutTerminalBack();
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (c.installed[i]) {
      sigaction(kSessionSignals[i], &c.old_actions[i], nullptr);
    }
    c.installed[i] = false;
  }
  std::set_terminate(c.old_terminate);
  c.old_terminate = nullptr;
  close(c.wake_write);
  close(wake_read_);
  close(tty_);
  c.tty = -1;
  c.wake_write = -1;
  c.start_length = 0;
  c.restore_length = 0;
  c.resized.store(false);
  c.resumed.store(false);
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
}

void TtySession::Write(std::string_view bytes) const {
  WriteAll(tty_, bytes.data(), bytes.size());
}

void TtySession::WriteFromHelper(std::string_view bytes) const {
  SignalContext& c = signal_context;
  c.helper_writing.store(true);
  if (!c.quiet.load()) WriteAll(tty_, bytes.data(), bytes.size());
  c.helper_writing.store(false);
}

std::string TtySession::Read() {
  std::string bytes;
  char buffer[256];
  for (;;) {
    ssize_t got = read(tty_, buffer, sizeof buffer);
    if (got > 0) {
      bytes.append(buffer, static_cast<size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno != EAGAIN) hung_up_ = true;
    return bytes;
  }
}

void TtySession::Wait(int timeout_ms) {
  pollfd fds[2] = {{tty_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
  int ready = poll(fds, 2, timeout_ms);
  if (ready <= 0) return;  // timeout, or a signal interrupted the wait
  if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) hung_up_ = true;
  if (fds[1].revents & POLLIN) {
    char drain[64];
    while (read(wake_read_, drain, sizeof drain) > 0) {
    }
  }
}

bool TtySession::TakeResized() {
  return signal_context.resized.exchange(false);
}

bool TtySession::TakeResumed() {
  return signal_context.resumed.exchange(false);
}

bool TtySession::SignalPending() const {
  return signal_context.resized.load() || signal_context.resumed.load();
}

TtySize TtySession::Size() const {
  winsize size{};
  if (ioctl(tty_, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_row, size.ws_col};
}

}  // namespace vorplex
