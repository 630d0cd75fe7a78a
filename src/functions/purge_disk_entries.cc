// The first step of menu function 2: asks for the diskette's number and
// drive and removes every catalogue record of that number.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "catalog/file_table.h"
#include "catalog/record_blocks.h"
#include "catalog/records.h"
#include "catalog/replace_catalog.h"
#include "functions/add_or_update_disk.h"
#include "shell/error_handlers.h"
#include "shell/line_input.h"
#include "shell/program.h"
#include "shell/text.h"
#include "shell/window.h"

namespace vorplex {
namespace {

constexpr int kCatalog = 3;
constexpr int kCompaction = 4;
constexpr char kDiskPrompt[] = "DISK NUMBER ";

enum class Outcome { kDone, kAskAgain };

// The disk number question; an empty answer (0) takes the suggestion once
// a number was entered before. A suggestion past 32767 counts as an
// overflow, as if it had been typed.
int16_t ReadDiskNumber(Program& program, float last) {
  const float suggestion = last + 1;
  program.console().MoveCursor(4, 5);
  int16_t number = ReadInteger(program, kDiskPrompt);
  while (number == 0 && last > 0 && suggestion > INT16_MAX) {
    ShowRedoNotice(program, ValueStatus::kOverflow);
    number = ReadInteger(program, kDiskPrompt);
  }
  if (number == 0 && last > 0) number = static_cast<int16_t>(suggestion);
  return number;
}

// The question for an empty catalogue; ends the program on "N".
Outcome AskNewCatalogue(Program& program) {
  Console& console = program.console();
  console.PrintAt(7, 10, "THERE SEEMS TO BE A PROBLEM WITH THE INDEX FILE");
  console.MoveCursor(8, 10);
  const std::string answer =
      UpperCase(ReadLine(program, "IS THIS A NEW DATABASE"));
  program.CloseAll();
  if (answer == "Y") return Outcome::kDone;
  if (answer == "N") {
    ErrorScreen(console);
    EndProgram(program);
  }
  return Outcome::kAskAgain;
}

CatalogImage ImageOf(std::span<const uint8_t> bytes) {
  CatalogImage image;
  std::copy_n(bytes.begin(), image.size(), image.begin());
  return image;
}

// Gives every record of `disk` the deleted marker; true when any was marked.
// The records are read in blocks, so a write-back does not cost a new read.
bool MarkDiskRecords(Program& program, int16_t disk) {
  FileTable& files = program.files();
  const int64_t count =
      RecordCount::Whole(files.Length(kCatalog), kCatalogRecordLength);
  RecordBlocks records(files, kCatalog, kCatalogRecordLength, 1, count);
  bool marked = false;
  for (auto bytes = records.Next(); !bytes.empty(); bytes = records.Next()) {
    CatalogRecord record = CatalogRecord::Decode(ImageOf(bytes));
    if (record.disk_number != disk) continue;
    record.file_name = FieldText<12>(kDeletedMarker);
    files.WriteRecord(kCatalog, records.record(), record.Encode());
    marked = true;
  }
  return marked;
}

// Copies the records not marked as deleted to the compaction file, with
// one beep for each record left out.
void CopySurvivors(Program& program) {
  FileTable& files = program.files();
  files.OpenEmpty(kCompaction, kCompactionFile, kCatalogRecordLength);
  const int64_t count =
      RecordCount::Unrounded(files.Length(kCatalog), kCatalogRecordLength);
  const std::string_view marker(kDeletedMarker, 8);
  RecordBlocks records(files, kCatalog, kCatalogRecordLength, 1, count);
  for (auto bytes = records.Next(); !bytes.empty(); bytes = records.Next()) {
    const std::string_view name(reinterpret_cast<const char*>(bytes.data()),
                                marker.size());
    if (name == marker) {
      program.console().PrintText(Target::kScreen, "\a", false);
    } else {
      files.Append(kCompaction, bytes);
    }
  }
}

Outcome PurgeOnce(Program& program) {
  Console& console = program.console();
  ProgramValues& values = program.values();
  StandardScreen(console);
  const auto last = static_cast<float>(values.current_disk_number);
  if (last > 0) {
    PrintStatement(console)
        .At(4, 40)
        .Text("LAST DISK NUMBER WAS")
        .Num(last)
        .End();
  }
  PrintStatement(console).At(4, 18).Num(last + 1).End();
  values.current_disk_number = ReadDiskNumber(program, last);
  console.MoveCursor(5, 5);
  values.selected_drive = ReadLine(program, "WHICH DRIVE (A,B)");

  FileTable& files = program.files();
  files.Open(kCatalog, kCatalogFile, kCatalogRecordLength);
  if (RecordCount::Whole(files.Length(kCatalog), kCatalogRecordLength) < 1) {
    return AskNewCatalogue(program);
  }
  console.PrintAt(7, 10, "INDEXING");
  if (!MarkDiskRecords(program, values.current_disk_number)) {
    program.CloseAll();
    return Outcome::kDone;
  }
  console.PrintAt(8, 10, "UPDATING");
  CopySurvivors(program);
  ReplaceCatalog(program, kCompactionFile);
  return Outcome::kDone;
}

}  // namespace

void PurgeDiskEntries(Program& program) {
  while (PurgeOnce(program) == Outcome::kAskAgain) {
  }
}

}  // namespace vorplex
