#include "app/command_line.h"

#include <unistd.h>

#include <csignal>
#include <new>
#include <string>
#include <vector>

#include "app/command_help.h"
#include "app/commands.h"
#include "platform/base/numbered_error.h"
#include "platform/files/folder_lock.h"

namespace vorplex {
namespace {

int Run(const CommandRequest& request, CommandOutput& output) {
  std::string error;
  // Held until the process ends, so no other copy works in this folder.
  const auto lock = FolderLock::Take(".", error);
  if (!lock) {
    output.Error(error);
    return 2;
  }
  const auto host = MakePosixHostFiles(".");
  CommandContext context(*host);
  switch (request.command) {
    case Command::kAdd: {
      // One drive map for the whole run, so that the image decoders are
      // loaded once at most.
      const auto drives = MakeHostDriveMap("/dev/fd0", "/dev/fd1");
      return AddCommand(context, output, request, *drives);
    }
    case Command::kRemove:
      return RemoveCommand(context, output, request);
    case Command::kFind:
      return request.glob ? FindGlobCommand(context, output, request.text)
                          : FindCommand(context, output, request.text);
    case Command::kList:
      return request.long_listing || request.disk
                 ? ListFactsCommand(context, output, request)
                 : ListCommand(context, output, request.format);
    case Command::kDisks:
      return DisksCommand(context, output, request.format);
    case Command::kDuplicates:
      return request.by_content
                 ? ContentDuplicatesCommand(context, output, request.format)
                 : DuplicatesCommand(context, output, request.format);
    case Command::kHelp:
    case Command::kVersion:
      break;
  }
  return 0;
}

// `status`, or 2 with a message when standard output could not take what
// was written to it (a full disk, say).
int StatusAfterOutput(CommandOutput& output, int status) {
  output.Flush();
  if (output.write_error().empty()) return status;
  output.Error(output.write_error());
  return 2;
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
  // A closed pipe is noticed at the write; a write beyond the file-size
  // limit fails as a full disk.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  CommandOutput output(STDOUT_FILENO, STDERR_FILENO);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string error;
  const std::optional<CommandRequest> request =
      ParseCommandLine(arguments, error);
  if (!request) {
    output.Error(error + " (see vorplex --help)");
    return 2;
  }
  if (request->command == Command::kHelp) {
    output.Line(kCommandHelp);
    return StatusAfterOutput(output, 0);
  }
  if (request->command == Command::kVersion) {
    output.Line(std::string("vorplex ") + kVersionText);
    return StatusAfterOutput(output, 0);
  }
  try {
    return StatusAfterOutput(output, Run(*request, output));
  } catch (const std::bad_alloc&) {
    // Where no file operation took it as error 7: the catalogue is as the
    // last whole step left it.
    output.Error(std::string(ErrorName(7)) + " (error 7)");
    return 2;
  }
}

}  // namespace vorplex
