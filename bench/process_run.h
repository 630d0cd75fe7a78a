// Runs a tool as its own process, without a shell in between, as the
// references the program's functions are compared with.
#pragma once

#include <string>
#include <vector>

namespace vorplex::bench {

// Runs `argv` (the tool found on PATH) with LC_ALL=C, no input, and its
// output on a pipe; returns that output. Throws when the tool cannot be
// started or ends with a status above `most_status` (grep -c ends with 1
// when it counts nothing, which is still an answer). A non-empty `folder`
// is the tool's current folder.
std::string RunProcess(const std::vector<std::string>& argv,
                       int most_status = 0, const std::string& folder = "");

// The same with the output written to the file `output_path` (created or
// emptied, "/dev/null" included), as a shell's redirection does.
void RunProcessInto(const std::vector<std::string>& argv,
                    const std::string& output_path,
                    const std::string& folder = "");

}  // namespace vorplex::bench
