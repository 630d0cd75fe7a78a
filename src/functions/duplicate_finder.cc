/*
 * Lists pairs of records page by page on the screen and, if asked, on the printer. The sort comes
 * first, because the listing compares neighbours and depends on the catalogue's order. The pair
 * scan then drives the output through a callback, which keeps the item number and screen row
 * between calls. Sort progress and column titles share row 4, so the titles are printed only once
 * the sort is over.
 */
#include "functions/duplicate_finder.h"

#include <string>
#include <string_view>

#include "catalog/duplicate_pairs.h"
#include "catalog/pending_sort.h"
#include "catalog/records.h"
#include "catalog/sort_catalog.h"
#include "shell/console.h"
#include "shell/file_table.h"
#include "shell/line_input.h"
#include "shell/session.h"
#include "shell/window.h"

namespace vorplex {
namespace {

// Pairs fill rows 5 to 21, 17 to a page; a row counter of 22 means that the page is full.
constexpr int kFirstLineRow = 5;
constexpr int kFullPageRow = 22;
constexpr char kHeaderLine[] =
    " ITEM #      NAME     DISK #       NAME      DISK #";
constexpr char kHitAnyKey[] = "HIT ANY KEY TO CONTINUE";
constexpr char kNoteArrow[] = "   <---";

void PageHeader(Console& console) { console.PrintAt(4, 5, kHeaderLine); }

// The item number as printed: a whole single-precision value below 10^7
// prints as the integer it equals, which is far cheaper to format.
Number ItemNumber(float item) {
  // The twelfth pair, 12.0f, is formatted as the integer 12. From 10^7 on the value keeps its
  // floating-point form.
  if (item < 1e7f) return Number(static_cast<int>(item));
  return Number(item);
}

void ShowPair(Console& console, int row, float item, const CatalogRecord& first,
              const CatalogRecord& second, std::string_view note) {
  console.MoveCursor(row, 5);
  PrintStatement line(console);
  line.Tab(9)
      .Num(ItemNumber(item))
      .Tab(15)
      .Text(first.FileNameText())
      .Tab(28)
      .Num(first.disk_number)
      .Tab(34)
      .Text(second.FileNameText())
      .Tab(49)
      .Num(second.disk_number);
  // The arrow appears only with a note; otherwise the line ends at the second disk number.
  if (!note.empty()) line.Text(kNoteArrow + std::string(note));
  line.End();
}

void PrintPair(Console& console, const CatalogRecord& first,
               const CatalogRecord& second) {
  PrintStatement(console, Target::kPrinter)
      .Text(first.FileNameText())
      .Num(first.disk_number)
      .Text(second.FileNameText())
      .Num(second.disk_number)
      .End();
}

// The sort's progress at row 4, column 30.
class SortProgressOnScreen : public SortProgress {
 public:
  explicit SortProgressOnScreen(Console& console) : console_(console) {}
  void Searching(uint8_t bucket) override {
    PrintStatement(console_)
        .At(4, 30)
        .Text("SEARCHING ")
        .Text(std::string(1, static_cast<char>(bucket)))
        .End();
  }
  // The blanks wipe out the rest of the longer progress text: "SEARCHING " and its letter take 11
  // columns, "SORTING" only 7.
  void Sorted() override { console_.PrintAt(4, 30, "SORTING             "); }

 private:
  Console& console_;
};

}  // namespace

void SortCatalogOnScreen(Session& program) {
  SortProgressOnScreen progress(program.console());
  SortCatalog(program.files(), program.random(), progress);
  program.CloseAll();
}

void DuplicateFinder(Session& program) {
  Console& console = program.console();
  FileTable& files = program.files();
  StandardScreen(console);
  console.MoveCursor(3, 6);
  const std::string answer = ReadLine(program, "DO WANT A HARD COPY ");
  // Only these two exact answers turn the printer on; anything else, an empty answer included,
  // lists on the screen alone.
  const bool hard_copy = answer == "Y" || answer == "YES";

  SortProgressOnScreen progress(console);
  SortWhenFlagged(files, program.random(), progress,
                  [&] { console.PrintAt(4, 30, "SORTING"); });

  PageHeader(console);
  float item = 0;
  int row = kFirstLineRow;
  ScanDuplicatePairs(
      files, PairScanReads::kInBlocks, [&](const DuplicatePair& pair) {
        item += 1;
        ShowPair(console, row, item, pair.first, pair.second, pair.note);
        ++row;
        if (hard_copy) PrintPair(console, pair.first, pair.second);
        // The test follows the printing, so the 17th pair is seen before the pause. The row then
        // goes back to 5 while the item number runs on.
        if (row == kFullPageRow) {
          console.PrintAt(23, 30, kHitAnyKey);
          program.keyboard().WaitForKey();
          StandardScreen(console);
          PageHeader(console);
          row = kFirstLineRow;
        }
      });
  // Row 21 is free here: a page that used it has already been replaced by a new one, so the last
  // pair stands on row 20 at the lowest.
  console.PrintAt(21, 10, kHitAnyKey);
  program.keyboard().WaitForKey();
  program.CloseAll();
}

}  // namespace vorplex
