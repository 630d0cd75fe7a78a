// The commands of the command line, each over the data folder's files; the
// result is the exit status.
#pragma once

#include <string>

#include "app/command_context.h"
#include "app/command_output.h"
#include "app/command_request.h"
#include "platform/drives/drive_map.h"

namespace vorplex {

// 0 when a record matched, 1 when none did, 2 on an error.
int FindCommand(CommandContext& context, CommandOutput& output,
                const std::string& text);
int ListCommand(CommandContext& context, CommandOutput& output,
                ExportFormat format);
int DuplicatesCommand(CommandContext& context, CommandOutput& output,
                      ExportFormat format);
// Each disk number of the catalogue: its records and the facts of its disk.
int DisksCommand(CommandContext& context, CommandOutput& output,
                 ExportFormat format);
// The records (of one disk with --disk), with the facts of each file with
// --long, blank where they are not known.
int ListFactsCommand(CommandContext& context, CommandOutput& output,
                     const CommandRequest& request);
// 0 when a record's whole name matched the shell pattern, 1 when none did.
int FindGlobCommand(CommandContext& context, CommandOutput& output,
                    const std::string& pattern);
// The files of the same size and SHA-256 on more than one disk or under
// more than one name, group by group.
int ContentDuplicatesCommand(CommandContext& context, CommandOutput& output,
                             ExportFormat format);
// 0 when every path was added, 1 when some could not be read, 2 when the
// run could not start or the catalogue could not be written. Each path is
// mapped in turn to the requested drive of `drives`.
int AddCommand(CommandContext& context, CommandOutput& output,
               const CommandRequest& request, DriveMap& drives);
// 0 when the records of every disk asked for were removed, 1 when some
// disk was not in the catalogue (the others still removed), 2 when the
// catalogue could not be written.
int RemoveCommand(CommandContext& context, CommandOutput& output,
                  const CommandRequest& request);

}  // namespace vorplex
