// The first step of menu function 2: asks for the diskette's number and
// drive and compacts the catalogue without the records of that number into
// a copy, which the scan completes and puts in the catalogue's place.
#include <cstdint>
#include <string>

#include "catalog/disk_records.h"
#include "catalog/records.h"
#include "functions/add_or_update_disk.h"
#include "shell/error_handlers.h"
#include "shell/file_table.h"
#include "shell/line_input.h"
#include "shell/session.h"
#include "shell/text.h"
#include "shell/window.h"

namespace vorplex {
namespace {

constexpr char kDiskPrompt[] = "DISK NUMBER ";

struct Outcome {
  bool ask_again = false;
};

// The disk number question; an empty answer (0) takes the suggestion once
// a number was entered before. A suggestion past 32767 counts as an
// overflow, as if it had been typed.
int16_t ReadDiskNumber(Session& program, float last) {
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
Outcome AskNewCatalogue(Session& program) {
  Console& console = program.console();
  console.PrintAt(7, 10, "THERE SEEMS TO BE A PROBLEM WITH THE INDEX FILE");
  console.MoveCursor(8, 10);
  const std::string answer =
      UpperCase(ReadLine(program, "IS THIS A NEW DATABASE"));
  program.CloseAll();
  if (answer == "Y") return Outcome{};
  if (answer == "N") {
    ErrorScreen(console);
    EndProgram(program);
  }
  return Outcome{.ask_again = true};
}

Outcome PurgeOnce(Session& program, CatalogUpdate& update) {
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
  files.Open(kMenuUpdateSlots.catalog, kCatalogFile, kCatalogRecordLength);
  if (RecordCount::Whole(files.Length(kMenuUpdateSlots.catalog),
                         kCatalogRecordLength) < 1) {
    return AskNewCatalogue(program);
  }
  console.PrintAt(7, 10, "INDEXING");
  if (update.Replace(values.current_disk_number) == 0) {
    program.CloseAll();
    return Outcome{};
  }
  console.PrintAt(8, 10, "UPDATING");
  update.CopyKept([&] { console.PrintText(Target::kScreen, "\a", false); });
  program.CloseAll();
  return Outcome{};
}

}  // namespace

void PurgeDiskEntries(Session& program, CatalogUpdate& update) {
  while (PurgeOnce(program, update).ask_again) {
  }
}

void AddOrUpdateDisk(Session& program) {
  CatalogUpdate update(program.files(), kMenuUpdateSlots);
  PurgeDiskEntries(program, update);
  ScanDiskette(program, update);
}

}  // namespace vorplex
