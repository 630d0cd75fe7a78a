// Small file and process helpers of the benchmarks.
#pragma once

#include <string>

namespace vorplex::bench {

void WriteWhole(const std::string& path, const std::string& bytes);
std::string ReadWhole(const std::string& path);
// Runs `command` through the shell (for a command line with redirections or
// a change of folder) with its output on a pipe; returns that output, or
// throws when the command cannot be run or ends with a status above 1.
std::string RunCommand(const std::string& command);
bool HaveCommand(const std::string& name);

}  // namespace vorplex::bench
