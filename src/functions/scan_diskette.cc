// The second step of menu function 2: catalogues every file in the root
// directory of the chosen drive under the current disk number.
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/file_table.h"
#include "catalog/records.h"
#include "functions/add_or_update_disk.h"
#include "shell/error_handlers.h"
#include "shell/program.h"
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

void AddFiles(Program& program, const std::vector<std::string>& names) {
  FileTable& files = program.files();
  const int16_t disk = program.values().current_disk_number;
  files.Open(kCatalog, kCatalogFile, kCatalogRecordLength);
  files.Open(kAddLog, kAddLogFile, kAddLogRecordLength);
  CatalogRecord record;
  for (const std::string& name : names) {
    record.file_name = FieldText<12>(name);
    record.disk_number = disk;
    record.description = FieldText<40>(kNoDescription);
    const int64_t position = files.Append(kCatalog, record.Encode());
    PrintStatement(program.console())
        .At(6, 30)
        .Text("ADDING FILE ")
        .Text(record.FileNameText())
        .End();
    const AddLogRecord log{
        'A', disk, static_cast<int16_t>(static_cast<uint16_t>(position))};
    files.Append(kAddLog, log.Encode());
  }
}

}  // namespace

void ScanDiskette(Program& program) {
  ProgramValues& values = program.values();
  values.selected_drive = DriveOf(values.selected_drive);
  const char drive = values.selected_drive[0];
  DriveRetryScope retry(program);
  try {
    const std::vector<std::string> names = program.traps().Attempt(
        [&] { return program.drives().ListRootFiles(drive); });
    AddFiles(program, names);
    FileTable& files = program.files();
    files.Open(kResortFlag, kResortFlagFile, kFlagRecordLength);
    files.WriteRecord(kResortFlag, 1, NewFlagText());
    program.CloseAll();
  } catch (const StepQuit&) {
    // The retry handler has closed every file; the flag stays unwritten.
  }
}

}  // namespace vorplex
