#include "app/program.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/main_menu.h"
#include "platform/base/standard_descriptors.h"
#include "platform/drives/drive_map.h"
#include "platform/files/folder_lock.h"
#include "platform/files/host_files.h"
#include "platform/printer/printer_port.h"
#include "platform/terminal/host_terminal.h"
#include "platform/terminal/terminal_charset.h"
#include "shell/session.h"

namespace vorplex {
namespace {

std::string Setting(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// How long the printer may stall, from VORPLEX_PRINTER_TIMEOUT (whole
// seconds); anything else keeps the usual patience.
std::chrono::milliseconds PrinterPatience() {
  const std::string text = Setting("VORPLEX_PRINTER_TIMEOUT", "");
  int seconds = 0;
  const char* end = text.data() + text.size();
  auto [last, failure] = std::from_chars(text.data(), end, seconds);
  if (failure != std::errc() || last != end || seconds < 1 || seconds > 86400) {
    return kPrinterPatience;
  }
  return std::chrono::seconds(seconds);
}

}  // namespace

int Program::Run() {
  // Before any file is opened: a closed standard output would otherwise
  // become the catalogue, and the listing would be written over it.
  if (!ReserveStandardDescriptors()) return 2;
  // -C DIR, as often as given, each relative to the one before: the work is
  // done there, as if the program had been started there.
  while (argc_ > 1 && std::string_view(argv_[1]) == "-C") {
    if (argc_ < 3) {
      std::fprintf(stderr, "vorplex: -C needs a folder (see vorplex --help)\n");
      return 2;
    }
    if (chdir(argv_[2]) != 0) {
      std::fprintf(stderr, "vorplex: cannot work in %s: %s\n", argv_[2],
                   std::strerror(errno));
      return 2;
    }
    argv_[2] = argv_[0];
    argv_ += 2;
    argc_ -= 2;
  }
  if (argc_ > 1) return RunCommandLine(argc_, argv_);
  return RunMenu();
}

int Program::RunMenu() {
  std::string error;
  // Held until the process ends, so no other copy works in this folder.
  auto lock = FolderLock::Take(".", error);
  if (!lock) {
    std::fprintf(stderr, "vorplex: %s\n", error.c_str());
    return 1;
  }
  std::string codeset = AdoptUserLocale();
  auto terminal = OpenHostTerminal(codeset, error);
  if (!terminal) {
    std::fprintf(stderr, "vorplex: %s\n", error.c_str());
    return 1;
  }
  auto printer =
      MakeHostPrinterPort(Setting("VORPLEX_PRINTER", ""), PrinterPatience());
  auto drives = MakeHostDriveMap(Setting("VORPLEX_DRIVE_A", "/dev/fd0"),
                                 Setting("VORPLEX_DRIVE_B", "/dev/fd1"));
  // A write beyond the file-size limit then fails as a full disk (61)
  // instead of killing the process.
  std::signal(SIGXFSZ, SIG_IGN);
  auto files = MakePosixHostFiles(".");
  int status;
  {
    Session session(Devices{*terminal, *printer, *drives, *files});
    session.values().device_contents = Setting("VORPLEX_CONTENTS", "") == "1";
    status = RunProgram(session);
  }
  terminal.reset();
  return status;
}

}  // namespace vorplex
