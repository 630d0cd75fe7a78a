/*
 * Ends the current screen line, then asks for the input again, naming overflow first when that was
 * the cause.
 */
#include "shell/line_input.h"
#include "shell/session.h"

namespace vorplex {

void ShowRedoNotice(Session& program, ValueStatus status) {
  Console& console = program.console();
  console.LineEnd(Target::kScreen);
  if (status == ValueStatus::kOverflow) {
    console.PrintText(Target::kScreen, "Overflow", true);
  }
  console.PrintText(Target::kScreen, "Redo from start", true);
}

}  // namespace vorplex
