/*
 * Holds the manual as three fixed pages of text and sends them to the printer in order.
 * DocumentPrintout asks ManualPage for each page by number, prints the lines it gets back through
 * the console's printer target and ends the page with a form feed. The tables hold no page ends of
 * their own, so the loop alone decides where the paper advances. Once the last page is out, the
 * printer is closed through the session.
 */
#include "printouts/document_printout.h"

#include "shell/console.h"
#include "shell/session.h"

namespace vorplex {
namespace {

using namespace std::string_view_literals;

// One entry is one printed line, 37 on this page, and the printing loop does not count them: an
// added entry moves everything below it down and makes the page longer. A backslash is doubled in
// the source, so C:\\VORPLEX prints as C:\VORPLEX.
constexpr std::string_view kPageOne[] = {
    ""sv,
    ""sv,
    ""sv,
    ""sv,
    ""sv,
    ""sv,
    ""sv,
    "INSTALLATION AND REQUIREMENTS:"sv,
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~"sv,
    "VORPLEX should have a directory of its own, for example C:\\VORPLEX.  Copy"sv,
    "the program into it and always start it from there: the catalogue files"sv,
    "(VORPLEX.DBF, VORPLEX.OVL and NEWFILE.NTX) are kept in the current"sv,
    "directory, so started anywhere else it would begin a new, empty catalogue."sv,
    "A small batch file saves you the typing.  To make one, type these lines"sv,
    "at the command prompt, each followed by Enter, beginning with the command"sv,
    "that starts the copy:"sv,
    "     COPY CON VORPLEX.BAT"sv,
    "     ECHO OFF           (switches the echo off)"sv,
    "     C:                 (selects the drive)"sv,
    "     CD \\VORPLEX        (changes to the directory)"sv,
    "     VORPLEX            (starts the program)"sv,
    "Then press the F6 key and Enter to end the copy.  The message"sv,
    "\"1 File(s) copied\" confirms that VORPLEX.BAT has been written."sv,
    ""sv,
    "VORPLEX runs on any PC from the XT upwards with a floppy drive and a"sv,
    "colour screen.  A faster machine only shortens the time the sort takes;"sv,
    "everything else works alike on every machine."sv,
    ""sv,
    "PROGRAM FEATURES:"sv,
    "~~~~~~~~~~~~~~~~~"sv,
    "VORPLEX keeps track of the archive files you collect from bulletin boards,"sv,
    "whether they come in the ZIP format or in any of the other archive"sv,
    "formats, and tells you on which of your numbered diskettes each one is."sv,
    ""sv,
    ""sv,
    ""sv,
    ""sv,
};

// The longest page, with 44 entries, so the one with the least paper to spare. Its paragraphs are
// broken into lines by hand, and a reworded sentence may need the rest of its paragraph broken
// again.
constexpr std::string_view kPageTwo[] = {
    ""sv,
    ""sv,
    ""sv,
    ""sv,
    ""sv,
    ""sv,
    "Shareware INFO:"sv,
    "~~~~~~~~~~~~~~~"sv,
    ""sv,
    "     Shareware is distributed freely: you may copy this program, try it"sv,
    "out at your own pace and pass it on to your friends.  If you find it"sv,
    "useful and go on using it, you are asked to pay its author a small"sv,
    "registration fee.  Shareware is neither free software nor public"sv,
    "domain; it lets you test a program thoroughly before you pay for it,"sv,
    "and it lets its author reach you without the cost of shops, packaging"sv,
    "and advertising."sv,
    ""sv,
    "The author of a shareware program holds the same rights in it as the"sv,
    "author of any commercial program: the copyright stays with the author,"sv,
    "and the program is protected by the same laws.  What differs is that"sv,
    "the author grants you the right to make copies of the program and to"sv,
    "distribute them, to friends, to user groups and to bulletin boards, as"sv,
    "long as the copies are complete and unchanged and no fee is charged"sv,
    "for the program itself.  You may not sell it, change it, or pass it on"sv,
    "without this document."sv,
    "Registering keeps the author at work on new versions and lets you hear"sv,
    "of them first."sv,
    ""sv,
    "Vendors of shareware may distribute VORPLEX on a CD, on diskettes or in"sv,
    "any other form, as long as this document and the program stay together"sv,
    "and neither of them is changed."sv,
    ""sv,
    "Remember that shareware is a way of distributing software, not a kind"sv,
    "of software.  A shareware program is written, tested and looked after"sv,
    "with the same care as one sold in a box; only the way it reaches you"sv,
    "differs.  You try it before you buy it, on your own machine and with"sv,
    "your own data, for as long as it takes you to decide, and you pay for"sv,
    "it only if it serves you well.  Try before buying: that is all there"sv,
    "is to it, and it works as long as those who keep a program pay for it."sv,
    ""sv,
    "To reach the author, leave a note for Quennick where you found VORPLEX."sv,
    ""sv,
    ""sv,
    ""sv,
};

// A history entry: four blanks and the label, the note from column 25; the
// label underlined by tildes.
constexpr std::string_view kPageThree[] = {
    "PROGRAM HISTORY: (What's new in 2.04)"sv,
    "~~~~~~~~~~~~~~~~"sv,
    ""sv,
    "    Version 1.0 -       A very simple first version, built with a"sv,
    "    ~~~~~~~~~~~         database product."sv,
    ""sv,
    "    Version 1.4 -       A major update, which fixed some of the"sv,
    "    ~~~~~~~~~~~         menus."sv,
    ""sv,
    "    Version 2.0 -       Rewritten from scratch, with a much faster"sv,
    "    ~~~~~~~~~~~         sort and menus in colour."sv,
    ""sv,
    "    Version 2.04 -      The current release: it adds the print function."sv,
    "    ~~~~~~~~~~~~"sv,
    "    Next Version -      An off-line listing for bulletin-board software,"sv,
    "    ~~~~~~~~~~~~        for every board whose file format somebody"sv,
    "                        sends in to the author."sv,
    ""sv,
    ""sv,
    ""sv,
};

}  // namespace

// The span points straight into a page table, which lives as long as the program, so a caller may
// keep it and no text is copied. It carries the table's own length, which lets the pages differ:
// 37, 44 and 20 lines.
std::span<const std::string_view> ManualPage(int page) {
  switch (page) {
    case 1:
      return kPageOne;
    case 2:
      return kPageTwo;
    // Takes every number but 1 and 2, so 0 or 4 also gives page three rather than an error. A
    // fourth page needs its own case as well as a higher kManualPages; with only the constant
    // raised to 4, page three would print twice.
    default:
      return kPageThree;
  }
}

void DocumentPrintout(Session& program) {
  Console& console = program.console();
  for (int page = 1; page <= kManualPages; ++page) {
    for (std::string_view line : ManualPage(page)) {
      console.PrintText(Target::kPrinter, line, true);
    }
    // Sent after the last page too, so that its sheet is ejected and the next job does not start
    // below the manual's text. In all, 101 lines and three form feeds go out.
    console.PrintText(Target::kPrinter, "\f", true);
  }
  // Ends the job, so that a spooler prints the manual now.
  program.printer().Close();
}

}  // namespace vorplex
