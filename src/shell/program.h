// The program context: the program-wide values and the devices, created once
// and passed by reference to every routine.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/file_table.h"
#include "platform/drive_map.h"
#include "platform/host_files.h"
#include "platform/printer_port.h"
#include "platform/terminal.h"
#include "shell/console.h"
#include "shell/keyboard.h"
#include "shell/printer_channel.h"
#include "shell/pseudo_random.h"
#include "shell/traps.h"

namespace vorplex {

struct Devices {
  Terminal& terminal;
  PrinterPort& printer;
  DriveMap& drives;
  HostFiles& files;
};

struct ProgramValues {
  std::string footer_line;
  std::string menu_choice;
  int16_t current_disk_number = 0;
  std::string selected_drive;
  std::string drive_error_text;
  int16_t last_error_number = 0;
};

class Program {
 public:
  explicit Program(const Devices& devices);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  ProgramValues& values() { return values_; }
  Traps& traps() { return traps_; }
  Console& console() { return console_; }
  Keyboard& keyboard() { return keyboard_; }
  PrinterChannel& printer() { return printer_; }
  FileTable& files() { return files_; }
  DriveMap& drives() { return drives_; }
  PseudoRandom& random() { return random_; }
  Terminal& terminal() { return terminal_; }

  // Closes every open file and the printer channel.
  void CloseAll();

 private:
  Terminal& terminal_;
  DriveMap& drives_;
  ProgramValues values_;
  Traps traps_;
  PrinterChannel printer_;
  Console console_;
  Keyboard keyboard_;
  FileTable files_;
  PseudoRandom random_;
};

// Closes every file and ends the program with status 0; the screen stays.
[[noreturn]] void EndProgram(Program& program);

// Two line ends, the stop notice naming `where` and the error, a line end,
// every file closed, status 0.
[[noreturn]] void StopProgram(Program& program, const std::string& where,
                              int error_number);

}  // namespace vorplex
