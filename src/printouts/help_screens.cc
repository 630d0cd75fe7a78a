/*
 * Draws two full screens of fixed text and holds each until a key is pressed. Both start from
 * StandardScreen, print the footer and their lines by row and column, and finish with
 * PrintSignature, which has to come last because it leaves the heart's colours set for whatever is
 * printed next.
 */
#include "printouts/help_screens.h"

#include <string_view>

#include "shell/console.h"
#include "shell/session.h"
#include "shell/window.h"

namespace vorplex {
namespace {

constexpr int kTextColumn = 5;
// The signature starts at column 40 and its heart is at index 4, so 40 + 4 = 44; the two must move
// together.
constexpr int kHeartColumn = 44;

// Eleven lines from row 6 end on row 16; row 22 must stay free for the footer and signature.
constexpr const char* kHelpLines[] = {
    "    (1) USE FUNCTION ONE TO SEARCH FOR FILENAMES OR DESCRIPTIONS.",
    "        ALL FILES WHICH CONTAIN THAT STRING WILL BE DISPLAYED.",
    "    (2) USE FUNCTION TWO TO ADD OR UPDATE YOUR DISKS.  NOTE THE ",
    "        NUMBER OF THE DISK AND ENTER THE INFORMATION AS NEEDED.",
    "    (3) FUNCTION THREE WILL SORT YOUR  VORPLEX AND SHOW ALL ",
    "        DUPLICATE FILENAMES.  EXTENSIONS ARE IGNORED.",
    "    (4) FUNCTION FOUR ALLOWS THE USER TO ADD A DESCRIPTION TO ANY ",
    "        FILE INCLUDING VERSION NUMBERS.",
    "    (5) FUNCTION FIVE ALLOWS THE USER TO PRINT A COMPLETE LIST OF",
    "        FILES. IT IS BEST TO LOOK FOR DUPLICATES BEFORE DOING THIS.",
    "    (6) THIS FUNCTION WILL END THE PROGRAM!",
};

// Each at most 72 characters, so that it ends by column 76.
constexpr const char* kInformationLines[] = {
    "VORPLEX keeps a catalogue of the files on your numbered diskettes.",
    "Number each diskette by hand, put it in drive A: or B: and let the",
    "program read its directory: every file gets a record with its name,",
    "the diskette's number, a description and a version of your choosing.",
    "Search the catalogue for any part of a name, a number or a description",
    "and you know at once which diskette to reach for.",
    "The duplicate finder sorts the catalogue and shows the files you keep",
    "more than once, so that a crowded diskette box can be thinned out.",
    "The complete listing goes to your printer, 54 files on every page.",
    "VORPLEX is shareware: try it, share it, and if it serves you well,",
    "let its maker, Quennick, know what you would like it to do next.",
};

constexpr char kHeart[] = "\x03";

// The signature, then the heart over its fifth character, blinking red on
// blue; the colours stay in force.
void PrintSignature(Console& console) {
  const std::string_view signature = kSignatureText;
  // The text must contain this character. Otherwise find gives npos, the first substr returns the
  // whole text, and npos + 1 wraps to 0, so the second prints it all again.
  const size_t heart = signature.find('\x03');
  console.MoveCursor(22, 40);
  PrintStatement(console)
      .Text(signature.substr(0, heart))
      .Text(kHeart)
      .Text(signature.substr(heart + 1))
      .End();
  console.SetColor(20, 1);
  console.PrintAt(22, kHeartColumn, kHeart);
}

}  // namespace

void HelpScreen(Session& program) {
  Console& console = program.console();
  StandardScreen(console);
  // Shares row 22 with the signature, which is printed later and so wins where the two overlap.
  console.PrintAt(22, 10, program.values().footer_line);
  console.PrintAt(3, 10, "                       HELP SCREEN");
  console.PrintAt(4, kTextColumn, "");
  console.PrintAt(5, kTextColumn, "");
  int row = 6;
  for (const char* line : kHelpLines) console.PrintAt(row++, kTextColumn, line);
  PrintSignature(console);
  program.keyboard().WaitForKey();
}

void InformationScreen(Session& program) {
  Console& console = program.console();
  StandardScreen(console);
  console.PrintAt(22, 10, program.values().footer_line);
  int row = 3;
  for (const char* line : kInformationLines) {
    console.PrintAt(row++, kTextColumn, line);
  }
  // The eleven lines above fill rows 3 to 13, so this is the first free row; a twelfth line would
  // be overwritten here.
  console.PrintAt(14, kTextColumn,
                  "Thank You for Your Interest in VORPLEX(tm)");
  console.PrintAt(21, kTextColumn, "  (HIT ANY KEY)");
  PrintSignature(console);
  program.keyboard().WaitForKey();
}

}  // namespace vorplex
