// Runs a command of the command line on the files of a test's session,
// its output thrown away: the files tell what it did.
#pragma once

#include <functional>

#include "app/command_context.h"
#include "app/command_output.h"
#include "shell/session.h"

namespace vorplex::testing {

void RunCommand(
    Session& program,
    const std::function<void(CommandContext&, CommandOutput&)>& command);

}  // namespace vorplex::testing
