// The main menu and the program's run.
#pragma once

#include <string_view>

namespace vorplex {

class Program;

inline constexpr char kFooterLine[] = "VORPLEX diskette catalogue";

// What a menu choice starts.
enum class MenuFunction {
  kSearch,
  kInformation,
  kHelp,
  kDocument,
  kAddOrUpdate,
  kDuplicates,
  kEditor,
  kListing,
  kEnd,
  kNothing,
};
// The dispatch tests in their order; the first that holds decides.
MenuFunction MenuFunctionFor(std::string_view choice);

// One pass: screen, trap, menu, choice, dispatch.
void MenuPass(Program& program);
// Menu passes until the program ends.
[[noreturn]] void MainMenu(Program& program);
// Program start to program end; returns the exit status.
int RunProgram(Program& program);

}  // namespace vorplex
