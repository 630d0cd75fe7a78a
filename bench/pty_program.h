// A program started as a user's shell starts it: exec'd on a fresh 80 x 25
// pseudo-terminal of its own, in a folder, with the terminal type and the
// locale of a user's session; what it shows is read from the master side.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vorplex::bench {

class PtyProgram {
 public:
  // Starts `argv` (argv[0] a path) in `folder`, with the benchmark's
  // environment but TERM=xterm-256color and LANG=C.UTF-8 (no LC_ALL), and
  // VORPLEX_PRINTER a file of the folder. Throws when it cannot.
  PtyProgram(const std::vector<std::string>& argv, const std::string& folder);
  // Ends a program still running (SIGKILL) and waits for it.
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  // Types `keys` on the terminal.
  void Type(std::string_view keys);
  // Hands every read of the terminal to `seen` until it returns true;
  // false at the end of the output or after `timeout`.
  bool ReadUntil(const std::function<bool(std::string_view)>& seen,
                 std::chrono::seconds timeout = std::chrono::seconds(300));
  // Sends SIGTERM, as a closing window does.
  void Terminate();
  // Reads the rest of the output and waits for the program; true when it
  // exited with status 0 or ended by the SIGTERM it was sent.
  bool Finish();

 private:
  pid_t child_ = -1;
  int master_ = -1;
  bool terminated_ = false;
};

}  // namespace vorplex::bench
