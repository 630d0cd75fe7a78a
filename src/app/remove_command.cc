// remove: the records of the given disks leave the catalogue by the purge
// of menu function 2 followed by a scan that adds nothing, and the facts of
// those disks go with them.
#include <cstdint>
#include <string>

#include "app/commands.h"
#include "app/query_lines.h"
#include "catalog/disk_records.h"
#include "catalog/records.h"
#include "facts/run_facts.h"
#include "shell/file_table.h"

namespace vorplex {
namespace {

constexpr UpdateSlots kSlots{.catalog = 3, .copy = 4, .log = 2, .flag = 6};

}  // namespace

int RemoveCommand(CommandContext& context, CommandOutput& output,
                  const CommandRequest& request) {
  // Nothing to remove, and no catalogue made for it.
  if (NoCatalogue(context, output)) return 1;
  int status = 0;
  CatalogUpdate update(context.files(), kSlots);
  RunFacts facts(context.files().host().Folder());
  try {
    update.Prepare();
    for (const int16_t disk : request.removed) {
      const int64_t held = update.HeldOf(disk);
      if (held == 0) {
        output.Error("disk " + std::to_string(disk) +
                     " is not in the catalogue: nothing removed for it");
        status = 1;
        continue;
      }
      const int64_t marked_elsewhere = update.Replace(disk) - held;
      update.Add(disk, {});
      facts.Removed(disk);
      output.Line(std::to_string(disk) + "\t" + std::to_string(held) +
                  " removed");
      if (marked_elsewhere > 0) {
        output.Error("the compaction for disk " + std::to_string(disk) +
                     " also left out " + std::to_string(marked_elsewhere) +
                     " records of other disks whose names begin with " +
                     std::string(kDeletedMarker, 8) + ", the deleted marker");
      }
    }
    facts.MarkPending();
    update.Finish([](const CatalogRecord&) {});
  } catch (const StepQuit&) {
    context.files().CloseAll();
    if (!update.placed()) {
      facts.Discard();
      output.Error(std::string(kCatalogFile) + ": " + context.ErrorText() +
                   ": the catalogue is left as it was, nothing removed");
      return 2;
    }
    output.Error(std::string(kAddLogFile) + ": " + context.ErrorText());
    status = 2;
  }
  for (const std::string& notice : facts.Commit()) output.Error(notice);
  return status;
}

}  // namespace vorplex
