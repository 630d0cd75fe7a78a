// The main menu and the program's run.
#pragma once

#include <string_view>

namespace vorplex {

class Session;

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
void MenuPass(Session& program);
// Menu passes until the program ends.
[[noreturn]] void MainMenu(Session& program);
// The menu program from start to end over `program`; returns the exit
// status.
int RunProgram(Session& program);

}  // namespace vorplex
