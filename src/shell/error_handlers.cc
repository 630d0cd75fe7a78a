/*
 * Arms the two error traps and answers the errors they catch. Each arm function hands the traps a
 * lambda that holds the session by reference, so the session must outlive the armed trap. A
 * handler gets the error number and either returns an answer (skip or retry), leaves by exception,
 * or ends the program. Both skip error 53, and both take their texts from ErrorMessage and branch
 * on HasOwnMessage.
 */
#include "shell/error_handlers.h"

#include <string>

#include "shell/error_messages.h"
#include "shell/window.h"

namespace vorplex {

void ArmFatalErrorHandler(Session& program) {
  program.traps().ArmFatal(
      [&program](int number) { return FatalErrorHandler(program, number); });
}

TrapAnswer FatalErrorHandler(Session& program, int number) {
  // Stored before the report, which reads the number back from the session values.
  program.values().last_error_number = static_cast<int16_t>(number);
  if (number == 52) EndProgram(program);
  if (number == 53) return TrapAnswer::kSkip;
  ErrorReportScreen(program, ErrorMessage(number));
  if (HasOwnMessage(number)) EndProgram(program);
  // Nothing is returned after this call, so StopProgram must not come back.
  StopProgram(program, "FatalErrorHandler", number);
}

void ErrorReportScreen(Session& program, std::string_view message) {
  Traps::SkipGuard guard(program.traps());
  Console& console = program.console();
  console.ClearScreen();
  console.PrintText(Target::kScreen, message, true);
  console.PrintText(Target::kScreen,
                    "Contact Quennick and relay the following info:", true);
  PrintStatement(console)
      .Text("Error occured at ")
      .Num(0)
      .Text(" and was error #")
      .Num(program.values().last_error_number)
      .End();
  console.PrintText(Target::kScreen, "Cannot continue.", true);
  console.PrintText(Target::kScreen, "", true);
  console.PrintText(Target::kScreen, "Press any key to exit.", true);
  program.keyboard().TakeKey();
}

void ArmDriveRetryHandler(Session& program) {
  program.traps().ArmDrive(
      [&program](int number) { return DriveRetryHandler(program, number); });
}

// Error 52 keeps the text of the previous error: when a full disk raises 61, the file table closes
// the slot, so a retried write meets 52 and the message about the full disk is shown again.
TrapAnswer DriveRetryHandler(Session& program, int number) {
  ProgramValues& values = program.values();
  if (number == 53) return TrapAnswer::kSkip;
  if (number != 52) {
    values.drive_error_text = std::string(ErrorMessage(number));
    if (!HasOwnMessage(number)) {
      StopProgram(program, "DriveRetryHandler", number);
    }
  }
  Console& console = program.console();
  // Foreground 20 is colour 4 with blinking: the attribute becomes 1 * 16 + 4 + 128 = 148.
  console.SetColor(20, 1);
  console.PrintAt(12, 20, values.drive_error_text);
  console.SetColor(7, 1);
  console.PrintAt(14, 25, "<ESC> TO QUIT OR <R>ETRY");
  // The length 4 is given because the list holds a zero byte, at which a plain literal would end
  // and lose Esc.
  ChosenKey chosen =
      ChooseKey(program.keyboard(), std::string_view("Rr\0\x1b", 4));
  // The whole message line is blanked, so no tail of a long message stays.
  console.PrintAt(12, 20, std::string(45, ' '));
  console.PrintAt(14, 25, std::string(26, ' '));
  if (chosen.key == 'R' || chosen.key == 'r') return TrapAnswer::kRetry;
  program.CloseAll();
  throw StepQuit();
}

void ErrorScreen(Console& console) {
  console.ClearScreen();
  StandardWindow(console);
  console.PrintAt(10, 39, "ERROR");
}

}  // namespace vorplex
