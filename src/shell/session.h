// The session: the program-wide values and the devices, the one context
// created once and passed by reference to every routine.
#pragma once

#include <cstdint>
#include <string>

#include "platform/drives/drive_map.h"
#include "platform/files/host_files.h"
#include "platform/printer/printer_port.h"
#include "platform/terminal/terminal.h"
#include "shell/console.h"
#include "shell/file_table.h"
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
  // Whether a scan of a block device reads every file's content as well,
  // which takes a whole medium's read (images and folders always do).
  bool device_contents = false;
};

class Session {
 public:
  explicit Session(const Devices& devices);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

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
[[noreturn]] void EndProgram(Session& program);

// Two line ends, the stop notice naming `where` and the error, a line end,
// every file closed, status 0.
[[noreturn]] void StopProgram(Session& program, const std::string& where,
                              int error_number);

}  // namespace vorplex
