#include "printouts/listing_printout.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "catalog/record_blocks.h"
#include "catalog/records.h"
#include "shell/console.h"
#include "shell/program.h"
#include "shell/window.h"

namespace vorplex {
namespace {

constexpr int kCatalogNumber = 1;
constexpr int kPageEndAt = 55;
constexpr char kPageEnd[] = "\f";
constexpr char kCloseLine[] = "\x14";

// The record as stored: name, the disk number with its sign position and
// trailing blank, description, version. It starts on an empty printed line
// and stays below 80 characters, so one item gives the same bytes as one
// item per field.
using LineRoom = std::array<char, 80>;

// Copies a field of a known width, so that the copy needs no call.
template <size_t kWidth>
void PutField(char*& at, std::string_view field) {
  std::memcpy(at, field.data(), kWidth);
  at += kWidth;
}

std::string_view RecordLine(const CatalogImageView& record, LineRoom& line) {
  char* at = line.data();
  PutField<12>(at, record.FileNameText());
  NumberRoom room;
  const std::string_view number =
      NumberText(Number(record.disk_number()), room);
  std::memcpy(at, number.data(), number.size());
  at += number.size();
  *at++ = ' ';
  PutField<40>(at, record.DescriptionText());
  PutField<5>(at, record.VersionText());
  return std::string_view(line.data(), static_cast<size_t>(at - line.data()));
}

}  // namespace

void PrintListingHeader(Program& program, int& page_lines) {
  page_lines = 1;
  PrintStatement(program.console(), Target::kPrinter)
      .Text(kListingHeader)
      .End();
}

void ListingPrintout(Program& program) {
  Console& console = program.console();
  StandardScreen(console);
  console.PrintAt(6, 30, "READING DATA:");
  console.PrintAt(6, 30, "PRINTING DATA TO YOUR PRINTER");

  int page_lines = 0;
  PrintListingHeader(program, page_lines);

  FileTable& files = program.files();
  files.Open(kCatalogNumber, kCatalogFile, kCatalogRecordLength);
  const int64_t count =
      RecordCount::Rounded(files.Length(kCatalogNumber), kCatalogRecordLength);
  RecordBlocks records(files, kCatalogNumber, kCatalogRecordLength, 1, count);
  LineRoom line;
  for (auto image = records.Next(); !image.empty(); image = records.Next()) {
    PrintStatement(console, Target::kPrinter)
        .Text(RecordLine(CatalogImageView(image), line))
        .End();
    if (++page_lines >= kPageEndAt) {
      PrintStatement(console, Target::kPrinter).Text(kPageEnd).End();
      PrintListingHeader(program, page_lines);
    }
  }
  files.CloseAll();

  // The printer is closed after the close line, so that a spooler receives
  // the whole listing as one job.
  PrintStatement(console, Target::kPrinter).Text(kCloseLine).End();
  program.CloseAll();
}

}  // namespace vorplex
