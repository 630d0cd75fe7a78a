// The main menu and the program's run.
#pragma once

namespace vorplex {

class Program;

inline constexpr char kFooterLine[] = "VORPLEX diskette catalogue";

// One pass: screen, trap, menu, choice, dispatch.
void MenuPass(Program& program);
// Menu passes until the program ends.
[[noreturn]] void MainMenu(Program& program);
// Program start to program end; returns the exit status.
int RunProgram(Program& program);

}  // namespace vorplex
