// The bash completion file: what it offers after each part of a command.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/fixture_files.h"
#include "support/tmux_pane.h"

namespace vorplex::testing {
namespace {

constexpr char kBashCompletion[] = "/usr/share/bash-completion/bash_completion";

// The words the completion offers for the command line `words`, the last
// being the one completed, one a line.
std::string Offered(const std::string& words) {
  const std::string script =
      "source " + Quoted(kBashCompletion) + "; source " +
      Quoted(Fixture("../../share/bash-completion/completions/vorplex")) +
      "; COMP_WORDS=(" + words +
      "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1));"
      " COMP_LINE=\"${COMP_WORDS[*]}\"; COMP_POINT=${#COMP_LINE};"
      " _vorplex vorplex \"${COMP_WORDS[COMP_CWORD]}\""
      " \"${COMP_WORDS[COMP_CWORD-1]}\"; printf '%s\\n' \"${COMPREPLY[@]}\"";
  return Output("bash -c " + Quoted(script) + " 2>&1");
}

TEST(BashCompletion, OffersTheCommandsAndTheirOptions) {
  if (!std::filesystem::exists(kBashCompletion)) {
    GTEST_SKIP() << "bash-completion is not installed";
  }
  struct Case {
    const char* words;
    const char* offered;
  } cases[] = {
      {"vorplex d", "disks\nduplicates\n"},
      {"vorplex -C some/folder li", "list\n"},
      {"vorplex list --", "--disk\n--long\n--format=\n--help\n"},
      {"vorplex duplicates --c", "--content\n"},
      {"vorplex find --", "--glob\n--help\n"},
      {"vorplex disks --format=c", "csv\n"},
      {"vorplex add --drive ''", "A\nB\n"},
      {"vorplex r", "remove\n"},
      {"vorplex remove --", "--disk\n--help\n"},
      {"vorplex add --",
       "--disk\n--number-from-name\n--drive\n--contents\n"
       "--subdirectories\n--help\n"},
      {"vorplex add --s", "--subdirectories\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Offered(c.words), c.offered) << c.words;
  }
}

}  // namespace
}  // namespace vorplex::testing
