// The real program run once in a folder, its output taken back.
#pragma once

#include <filesystem>
#include <string>

#include "support/test_program.h"
#include "support/tmux_pane.h"

namespace vorplex::testing {

struct Ran {
  std::string out;
  std::string err;
  int status = -1;
};

// The program with `arguments` (already quoted for the shell) in `folder`,
// standard input from /dev/null.
inline Ran RunVorplex(const TempFolder& folder, const std::string& arguments) {
  const std::string status =
      Output("cd " + Quoted(folder.path()) + " && " + Quoted(VORPLEX_BINARY) +
             " " + arguments + " </dev/null >cli.out 2>cli.err; echo $?");
  Ran ran{ReadText(folder.PathOf("cli.out")),
          ReadText(folder.PathOf("cli.err")), std::stoi(status)};
  std::filesystem::remove(folder.PathOf("cli.out"));
  std::filesystem::remove(folder.PathOf("cli.err"));
  return ran;
}

}  // namespace vorplex::testing
