// The real program in a real terminal: one tmux server of its own with one
// pane, and the small shell helpers the terminal tests share.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/terminal_test_screen.h"

namespace vorplex::testing {

// What `command` writes to its standard output, run through /bin/sh.
std::string Output(const std::string& command);
// `text` in single quotes for the shell.
std::string Quoted(const std::string& text);
// The whole content of a file; empty when it is missing.
std::string ReadText(const std::string& path);
// The size of a file; 0 when it is missing.
long FileSize(const std::string& path);
// Whether `word` stands alone in the output of stty -a.
bool HasSetting(const std::string& stty, const std::string& word);
// Waits for `condition` for at most ten seconds, looking every `interval`.
bool Eventually(
    const std::function<bool()>& condition,
    std::chrono::milliseconds interval = std::chrono::milliseconds(20));
bool TmuxIsInstalled();
// Whether process `id` has ended: gone, or a zombie nobody reaped yet.
bool ProcessEnded(const std::string& id);

// One tmux server with one pane, killed at the end. The server's socket lies
// in a folder of its own, so tests never share one; the end waits until the
// server has gone and removes that folder, so no socket is left behind.
class TmuxPane {
 public:
  explicit TmuxPane(const std::string& folder);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // Adds a variable to the program's environment for the next Start (the
  // locale is C.UTF-8 unless LC_ALL is given).
  void Setenv(const std::string& name, const std::string& value);
  // Runs the program through `wrapper`, a shell command that ends by
  // running its arguments (the program's command line).
  void RunUnder(const std::string& wrapper) { wrapper_ = wrapper; }
  // A shell command run just before the program, in its own process (a
  // ulimit, for instance).
  void RunFirst(const std::string& command) { first_ = command; }
  // Runs the program with `term` in the folder, then `after` in the shell;
  // the program's id goes to the file pid, its exit status to status and
  // the terminal's settings after it to stty.txt.
  void Start(const std::string& term, int columns = 80, int rows = 25,
             const std::string& after = "");
  // An interactive shell with job control and without line editing.
  void StartShell();

  std::string Tmux(const std::string& arguments) const;
  void Keys(const std::string& keys) const;
  void Literal(const std::string& text) const;
  void Line(const std::string& text) const;
  void Resize(int columns, int rows) const;

  AnsiScreen Screen(int rows = 25, int columns = 80) const;
  // The screen with its colours, as capture-pane -e gives it.
  std::string Capture() const;
  std::string PlainText() const;
  bool Shows(const std::string& text) const;
  // One row, glyphs outside ASCII shown as "?".
  std::string Row(int row) const;
  // The cursor as "column,row", both counted from 0.
  std::string Cursor() const;
  std::string Query(const std::string& format) const;

  std::string ProgramId() const;
  bool Ended() const;
  std::string Status() const;
  std::string Stty() const;

 private:
  std::string socket_folder_;
  std::string socket_;
  std::string folder_;
  std::string server_;  // the server's process id once started
  std::vector<std::pair<std::string, std::string>> environment_;
  std::string wrapper_;
  std::string first_;
};

// The main menu is drawn and waits at its prompt.
bool MenuIsUp(const TmuxPane& pane);

}  // namespace vorplex::testing
