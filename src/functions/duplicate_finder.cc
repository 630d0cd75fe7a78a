#include "functions/duplicate_finder.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/file_table.h"
#include "catalog/record_blocks.h"
#include "catalog/records.h"
#include "catalog/replace_catalog.h"
#include "catalog/sort_catalog.h"
#include "shell/console.h"
#include "shell/line_input.h"
#include "shell/program.h"
#include "shell/window.h"

namespace vorplex {
namespace {

constexpr int kCatalogNumber = 1;
constexpr int kFlagNumber = 6;
constexpr int kFirstLineRow = 5;
constexpr int kFullPageRow = 22;
constexpr char kHeaderLine[] =
    " ITEM #      NAME     DISK #       NAME      DISK #";
constexpr char kHitAnyKey[] = "HIT ANY KEY TO CONTINUE";
constexpr char kSameDiskNote[] = "   <---POSSIBLE ERROR";
constexpr char kArjNote[] = "   <---POSSIBLE ARJ FILE";

// The name without its last three characters; a name of fewer than three
// characters (trailing blanks left off) is its own base name.
struct BaseName {
  std::string_view text;
  uint8_t after;  // the character after the base

  explicit BaseName(const CatalogRecord& record) {
    std::string_view name = record.FileNameText();
    size_t trimmed = name.size();
    while (trimmed > 0 && name[trimmed - 1] == ' ') --trimmed;
    size_t length = trimmed < 3 ? trimmed : trimmed - 3;
    text = name.substr(0, length);
    after = static_cast<uint8_t>(name[length]);
  }
};

CatalogRecord Decoded(std::span<const uint8_t> bytes) {
  CatalogImage image;
  std::copy(bytes.begin(), bytes.end(), image.begin());
  return CatalogRecord::Decode(image);
}

void PageHeader(Console& console) { console.PrintAt(4, 5, kHeaderLine); }

std::string_view PairNote(const CatalogRecord& first, const BaseName& base1,
                          const CatalogRecord& second, const BaseName& base2) {
  if (first.disk_number == second.disk_number) return kSameDiskNote;
  if (base1.after == 'A' && base2.after == 'A') return kArjNote;
  return {};
}

// The item number as printed: a whole single-precision value below 10^7
// prints as the integer it equals, which is far cheaper to format.
Number ItemNumber(float item) {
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
  if (!note.empty()) line.Text(note);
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

}  // namespace

void DuplicateFinder(Program& program) {
  Console& console = program.console();
  FileTable& files = program.files();
  StandardScreen(console);
  console.MoveCursor(3, 6);
  const std::string answer = ReadLine(program, "DO WANT A HARD COPY ");
  const bool hard_copy = answer == "Y" || answer == "YES";

  files.Open(kFlagNumber, kResortFlagFile, kFlagRecordLength);
  FlagText flag{};
  files.ReadRecord(kFlagNumber, 1, flag);
  if (FlagIsSet(flag)) {
    console.PrintAt(4, 30, "SORTING");
    // The sort closes every file, the flag file included. The flag goes
    // only once the sorted copy is the catalogue, so that a run cut off
    // before leaves the next one a sort to do.
    SortCatalog(program);
    ReplaceCatalog(program, kSortOutputFile);
    files.Delete(kResortFlagFile);
  }

  files.Open(kCatalogNumber, kCatalogFile, kCatalogRecordLength);
  PageHeader(console);
  float item = 0;
  int row = kFirstLineRow;
  const int64_t count = RecordCount::Unrounded(files.Length(kCatalogNumber),
                                               kCatalogRecordLength);
  // The record after the last one reads as zero bytes and so pairs with
  // nothing.
  RecordBlocks records(files, kCatalogNumber, kCatalogRecordLength, 1,
                       count + 1);
  CatalogRecord second = Decoded(records.Next());
  for (int64_t record = 1; record <= count; ++record) {
    const CatalogRecord first = second;
    second = Decoded(records.Next());
    const BaseName base1(first);
    const BaseName base2(second);
    if (base1.text == base2.text) {
      item += 1;
      ShowPair(console, row, item, first, second,
               PairNote(first, base1, second, base2));
      ++row;
      if (hard_copy) PrintPair(console, first, second);
    }
    if (row == kFullPageRow) {
      console.PrintAt(23, 30, kHitAnyKey);
      program.keyboard().WaitForKey();
      StandardScreen(console);
      PageHeader(console);
      row = kFirstLineRow;
    }
  }
  console.PrintAt(21, 10, kHitAnyKey);
  program.keyboard().WaitForKey();
  program.CloseAll();
}

}  // namespace vorplex
