// The groups of benchmark cases; main runs each group on every catalogue
// size. A new group is one declaration here and one entry in main's list.
#pragma once

#include "workload.h"

namespace vorplex::bench {

// The tools and limits the functions are compared with.
void AddReferenceCases(const CaseAdder& add);
// The program's own functions through the benchmark terminal.
void AddFunctionCases(const CaseAdder& add);
// The program's command line run as a process on the workload.
void AddCommandCases(const CaseAdder& add);
// Functions run through the real terminal layer on a pseudo-terminal.
void AddTerminalCases(const CaseAdder& add);
// Each fast path (worker threads, vector instructions) beside its plain
// path.
void AddFastPathCases(const CaseAdder& add);

}  // namespace vorplex::bench
