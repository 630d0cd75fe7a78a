/*
 * Hands one set of traps to the printer, console and files, and ends the program by closing files
 * and printer, refreshing the screen and throwing ProgramExit.
 */
#include "shell/session.h"

#include "platform/base/numbered_error.h"

namespace vorplex {

// Members are built in the order the class declares them, so traps_, though not listed here,
// exists before printer_, console_ and files_ take it.
Session::Session(const Devices& devices)
    : terminal_(devices.terminal),
      drives_(devices.drives),
      printer_(devices.printer, traps_),
      console_(traps_, devices.terminal, printer_),
      keyboard_(devices.terminal, console_),
      files_(devices.files, traps_) {
  // An error that no trap can take ends the program with its name shown.
  traps_.set_unhandled_notice([this](int number) {
    // An error raised while reporting skips its own operation, so the remaining steps still run.
    Traps::SkipGuard guard(traps_);
    console_.LineEnd(Target::kScreen);
    console_.PrintText(Target::kScreen, ErrorName(number), true);
    console_.Refresh(true);
    CloseAll();
  });
}

void Session::CloseAll() {
  files_.CloseAll();
  printer_.Close();
}

void EndProgram(Session& program) {
  program.CloseAll();
  program.console().Refresh(true);
  // Attempt and RunStep don't catch this type, so it unwinds through them.
  throw ProgramExit(0);
}

void StopProgram(Session& program, const std::string& where, int error_number) {
  Console& console = program.console();
  console.LineEnd(Target::kScreen);
  console.LineEnd(Target::kScreen);
  console.PrintText(Target::kScreen,
                    "STOP in " + where + ": error " +
                        std::to_string(error_number) + " (" +
                        ErrorName(error_number) + ")",
                    true);
  program.CloseAll();
  console.Refresh(true);
  throw ProgramExit(0);
}

}  // namespace vorplex
