/*
 * Asks for a text, has FindRecords hand over the matching records, and prints them page by page.
 * One SearchPage lives through the whole search, so the next row and the line count carry over
 * from one callback to the next.
 */
#include "functions/search_catalog.h"

#include "catalog/records.h"
#include "functions/catalog_search.h"
#include "shell/line_input.h"
#include "shell/session.h"
#include "shell/text.h"
#include "shell/window.h"

namespace vorplex {
namespace {

constexpr char kPrompt[] = "ENTER NAME TO SEARCH FOR";
constexpr char kContinue[] = "HIT ANY KEY TO CONTINUE";
constexpr int kLinesPerPage = 13;

}  // namespace

void PrintMatchLine(Session& program, SearchPage& page) {
  Console& console = program.console();
  console.MoveCursor(page.line_row, 5);
  PrintStatement(console)
      .Tab(5)
      .Text(page.record.FileNameText())
      .Tab(19)
      .Num(page.record.disk_number)
      .Tab(30)
      .Text(page.record.DescriptionText())
      .End();
  ++page.page_line_count;
  ++page.line_row;
  // The count starts at 1 and is raised before this test, so the 13th line makes it 14: rows 7 to
  // 19 are then filled and row 21 is free for the message.
  if (page.page_line_count > kLinesPerPage) {
    console.PrintAt(21, 5, kContinue);
    program.keyboard().WaitForKey();
    StandardWindow(console);
    PrintStatement(console)
        .At(4, 5)
        .Text(std::string(kPrompt) + " ")
        .Text(page.text)
        .End();
    page.line_row = 7;
    page.page_line_count = 1;
  }
}

void SearchCatalog(Session& program) {
  Console& console = program.console();
  StandardWindow(console);
  console.MoveCursor(4, 5);
  SearchPage page;
  page.text = UpperCase(ReadLine(program, kPrompt));
  // An empty text skips the search but still closes the files and waits for a key.
  if (!page.text.empty()) {
    FindRecords(program.files(), page.text, [&](const CatalogRecord& record) {
      page.record = record;
      PrintMatchLine(program, page);
    });
  }
  program.CloseAll();
  console.PrintAt(21, 5, kContinue);
  program.keyboard().WaitForKey();
}

}  // namespace vorplex
