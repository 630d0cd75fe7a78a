// The command line beside the screens: vorplex add|find|list|duplicates,
// --help and --version.
#pragma once

namespace vorplex {

// Runs the command that the arguments name (argv[1] on) in the current
// folder, writing to standard output and standard error; returns the exit
// status.
int RunCommandLine(int argc, char** argv);

}  // namespace vorplex
