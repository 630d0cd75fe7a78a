// The second step of menu function 2: catalogues every file in the root
// directory of the chosen drive under the current disk number.
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/disk_records.h"
#include "catalog/records.h"
#include "functions/add_or_update_disk.h"
#include "shell/error_handlers.h"
#include "shell/file_table.h"
#include "shell/session.h"
#include "shell/text.h"

namespace vorplex {
namespace {

constexpr int kCatalog = 1;
constexpr int kAddLog = 2;
constexpr int kResortFlag = 6;

// "B:" for the answer B or b; every other answer reads drive A:.
std::string DriveOf(const std::string& answer) {
  return UpperCase(answer) == "B" ? "B:" : "A:";
}

}  // namespace

void ScanDiskette(Session& program, PendingCopy pending) {
  ProgramValues& values = program.values();
  values.selected_drive = DriveOf(values.selected_drive);
  const char drive = values.selected_drive[0];
  FileTable& files = program.files();
  DriveRetryScope retry(program);
  CopyGuard copy(files, pending);
  try {
    const std::vector<std::string> names = program.traps().Attempt(
        [&] { return program.drives().ListRootFiles(drive); });
    OpenForAdding(files, pending, kCatalog, kAddLog);
    copy.Placed();
    AddDiskRecords(files, kCatalog, kAddLog, values.current_disk_number, names,
                   [&](const CatalogRecord& record) {
                     PrintStatement(program.console())
                         .At(6, 30)
                         .Text("ADDING FILE ")
                         .Text(record.FileNameText())
                         .End();
                   });
    SetResortFlag(files, kResortFlag);
    program.CloseAll();
  } catch (const StepQuit&) {
    // The retry handler has closed every file; the flag stays unwritten.
  }
}

}  // namespace vorplex
