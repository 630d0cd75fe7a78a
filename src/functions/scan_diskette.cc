// The second step of menu function 2: catalogues every file in the root
// directory of the chosen drive under the current disk number.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "catalog/disk_records.h"
#include "catalog/records.h"
#include "facts/run_facts.h"
#include "functions/add_or_update_disk.h"
#include "functions/diskette_reading.h"
#include "shell/error_handlers.h"
#include "shell/file_table.h"
#include "shell/session.h"
#include "shell/text.h"

namespace vorplex {
namespace {

// "B:" for the answer B or b; every other answer reads drive A:.
std::string DriveOf(const std::string& answer) {
  return UpperCase(answer) == "B" ? "B:" : "A:";
}

}  // namespace

void ScanDiskette(Session& program, CatalogUpdate& update) {
  ProgramValues& values = program.values();
  values.selected_drive = DriveOf(values.selected_drive);
  const char drive = values.selected_drive[0];
  DriveRetryScope retry(program);
  RunFacts facts(program.files().host().Folder());
  try {
    DisketteRead read = ReadDiskette(
        program.traps(), program.drives(), drive,
        DisketteReading{.device_contents = values.device_contents});
    facts.Scanned(values.current_disk_number, std::move(read.facts),
                  read.names);
    update.Add(values.current_disk_number, std::move(read.names));
    facts.MarkPending();
    update.Finish([&](const CatalogRecord& record) {
      PrintStatement(program.console())
          .At(6, 30)
          .Text("ADDING FILE ")
          .Text(record.FileNameText())
          .End();
    });
    program.CloseAll();
  } catch (const StepQuit&) {
    // The retry handler has closed every file; the catalogue and the flag
    // stay as they were unless the copy took the catalogue's place.
    if (!update.placed()) {
      facts.Discard();
      return;
    }
  }
  // The screens tell nothing of the facts, whatever became of them.
  facts.Commit();
}

void ScanDiskette(Session& program) {
  CatalogUpdate update(program.files(), kMenuUpdateSlots);
  ScanDiskette(program, update);
}

}  // namespace vorplex
