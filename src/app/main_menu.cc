/*
 * Draws the menu, reads one choice and starts the function it selects, again and again. RunProgram
 * stores the footer line that each pass prints, then enters MainMenu, which runs every MenuPass as
 * a step of its own under the session's traps. A function that returns leads back to a freshly
 * drawn menu, so the loop is left only by an exception; ProgramExit carries the exit status out to
 * RunProgram.
 */
#include "app/main_menu.h"

#include <string>

#include "functions/add_or_update_disk.h"
#include "functions/duplicate_finder.h"
#include "functions/record_editor.h"
#include "functions/search_catalog.h"
#include "printouts/document_printout.h"
#include "printouts/help_screens.h"
#include "printouts/listing_printout.h"
#include "shell/error_handlers.h"
#include "shell/line_input.h"
#include "shell/session.h"
#include "shell/text.h"
#include "shell/window.h"

namespace vorplex {
namespace {

// In the order they are printed.
constexpr PlacedText kMenuItems[] = {
    {7, 25, "(1)              SEARCH FOR A FILE"},
    {8, 25, "(2)              ADD OR UPDATE FILES"},
    {9, 25, "(3)              LOOK FOR DUPLICATES"},
    {10, 25, "(4)              EDIT DESCRIPTION"},
    {11, 25, "(5)              PRINT LISTING OF FILES"},
    {19, 25, "(P)              PRINT THE MANUAL"},
    {18, 25, "(H)              HELP"},
    {17, 25, "(I)              INFORMATION"},
    {12, 25, "(6)              END"},
};

void Dispatch(Session& program, const std::string& choice) {
  switch (MenuFunctionFor(choice)) {
    case MenuFunction::kSearch:
      SearchCatalog(program);
      return;
    case MenuFunction::kInformation:
      InformationScreen(program);
      return;
    case MenuFunction::kHelp:
      HelpScreen(program);
      return;
    case MenuFunction::kDocument:
      DocumentPrintout(program);
      return;
    case MenuFunction::kAddOrUpdate:
      AddOrUpdateDisk(program);
      return;
    case MenuFunction::kDuplicates:
      DuplicateFinder(program);
      return;
    case MenuFunction::kEditor:
      RecordEditor(program);
      return;
    case MenuFunction::kListing:
      ListingPrintout(program);
      return;
    case MenuFunction::kEnd:
      program.console().SetColor(7, 0);
      program.console().ClearScreen();
      // No return follows; if this call came back, control would run on into the next case, which
      // only returns.
      EndProgram(program);
    case MenuFunction::kNothing:
      return;
  }
}

}  // namespace

// The whole text must match: "h" is raised to "H" and gives kHelp, while "12" or an empty line
// gives kNothing, and the menu is simply drawn again.
MenuFunction MenuFunctionFor(std::string_view choice) {
  const std::string upper = UpperCase(choice);
  if (choice == "1") return MenuFunction::kSearch;
  if (upper == "I") return MenuFunction::kInformation;
  if (upper == "H") return MenuFunction::kHelp;
  if (upper == "P") return MenuFunction::kDocument;
  if (choice == "2") return MenuFunction::kAddOrUpdate;
  if (choice == "3") return MenuFunction::kDuplicates;
  if (choice == "4") return MenuFunction::kEditor;
  if (choice == "5") return MenuFunction::kListing;
  if (choice == "6") return MenuFunction::kEnd;
  return MenuFunction::kNothing;
}

void MenuPass(Session& program) {
  Console& console = program.console();
  console.SetColor(7, 0);
  console.ClearScreen();
  // Armed on each pass, ahead of the window, the input and the chosen function.
  ArmFatalErrorHandler(program);
  StandardWindow(console);
  PrintPlacedTexts(console, kMenuItems);
  console.PrintAt(22, 10, program.values().footer_line);
  console.MoveCursor(15, 18);
  program.values().menu_choice =
      ReadLine(program, "TYPE THE FUNCTION YOU WISH TO PERFORM");
  // The stored choice is read once, before any function starts, so a function that changes it does
  // not alter this dispatch.
  Dispatch(program, program.values().menu_choice);
}

void MainMenu(Session& program) {
  for (;;) program.traps().RunStep([&] { MenuPass(program); });
}

int RunProgram(Session& program) {
  program.values().footer_line = kFooterLine;
  try {
    // MainMenu never returns, so no status is needed after the try block; exceptions other than
    // ProgramExit pass on to the caller.
    MainMenu(program);
  } catch (const ProgramExit& exit) {
    return exit.status();
  }
}

}  // namespace vorplex
