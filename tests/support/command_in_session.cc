/*
 * Gives the command the session's own host files and an output on /dev/null; the inner scope ends
 * the output before its descriptor is closed.
 */
#include "support/command_in_session.h"

#include <fcntl.h>
#include <unistd.h>

namespace vorplex::testing {

void RunCommand(
    Session& program,
    const std::function<void(CommandContext&, CommandOutput&)>& command) {
  CommandContext context(program.files().host());
  const int null_out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  {
    CommandOutput output(null_out, null_out);
    command(context, output);
  }
  ::close(null_out);
}

}  // namespace vorplex::testing
