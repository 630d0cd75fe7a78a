// The controlling terminal in raw mode for the life of the object: no echo,
// no line mode, no signal keys (Ctrl+C arrives as a key). The terminal is
// put back as it was on every way out: destruction, SIGTERM, SIGHUP,
// SIGINT and SIGQUIT from outside, SIGABRT, std::terminate, and around a
// suspension (SIGTSTP, then raw again on SIGCONT). A signal that ends the
// program also hands over a file printer's held bytes, then does what it
// did before the session.
#pragma once

#include <csignal>
#include <memory>
#include <string>
#include <string_view>

namespace vorplex {

struct TtySize {
  int rows = 0;
  int columns = 0;
};

class TtySession {
 public:
  // `start` is written after raw mode is set and again on every resume;
  // `restore` before the terminal's own mode is put back. Returns null with
  // a message in `error` when standard input or output is not a terminal.
  static std::unique_ptr<TtySession> Open(std::string_view start,
                                          std::string_view restore,
                                          std::string& error);
  ~TtySession();
  TtySession(const TtySession&) = delete;
  TtySession& operator=(const TtySession&) = delete;

  // Writes all of `bytes`.
  void Write(std::string_view bytes) const;
  // Write, for a helper thread: nothing once the terminal is being put
  // back, the program ending or suspended.
  void WriteFromHelper(std::string_view bytes) const;
  // The bytes typed so far, without waiting.
  std::string Read();
  // Waits until input arrives, a signal needs attention, the terminal
  // hangs up or `timeout_ms` pass (-1: no limit).
  void Wait(int timeout_ms);
  // Whether the terminal has gone (its window closed).
  bool hung_up() const { return hung_up_; }

  // Whether the window changed size or the program was resumed since the
  // last call.
  bool TakeResized();
  bool TakeResumed();
  bool SignalPending() const;
  TtySize Size() const;

 private:
  TtySession(int tty, int wake_read);

  int tty_;
  int wake_read_;
  bool hung_up_ = false;
};

}  // namespace vorplex
