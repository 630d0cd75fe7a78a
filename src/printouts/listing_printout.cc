#include "printouts/listing_printout.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "catalog/catalog_listing.h"
#include "catalog/records.h"
#include "shell/console.h"
#include "shell/number_text.h"
#include "shell/printer_channel.h"
#include "shell/session.h"
#include "shell/window.h"

namespace vorplex {
namespace {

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

// The record line, written into `line`.
std::string_view FormatRecordLine(std::span<const uint8_t> image,
                                  LineRoom& line) {
  char* at = line.data();
  PutField<kFileNameField.length>(at, CatalogRecord::FileNameOf(image));
  // The disk number with its sign position; a copy of fixed size, the rest
  // overwritten by the fields after it.
  static_assert(kFileNameField.length + 1 + sizeof(uint64_t) <=
                sizeof(LineRoom));
  const int16_t disk = CatalogRecord::DiskNumberOf(image);
  if (disk >= 0 && disk < 10000) [[likely]] {
    *at++ = ' ';
    at += PutShortWhole(at, static_cast<uint32_t>(disk));
  } else {
    NumberRoom room;
    const std::string_view number = NumberText(Number(disk), room);
    std::memcpy(at, number.data(), number.size());
    at += number.size();
  }
  *at++ = ' ';
  PutField<kDescriptionField.length>(at, CatalogRecord::DescriptionOf(image));
  PutField<kVersionField.length>(at, CatalogRecord::VersionOf(image));
  return std::string_view(line.data(), static_cast<size_t>(at - line.data()));
}

}  // namespace

void PrintListingHeader(Session& program, int& page_lines) {
  page_lines = 1;
  PrintStatement(program.console(), Target::kPrinter)
      .Text(kListingHeader)
      .End();
}

void ListingPrintout(Session& program) {
  Console& console = program.console();
  StandardScreen(console);
  console.PrintAt(6, 30, "READING DATA:");
  console.PrintAt(6, 30, "PRINTING DATA TO YOUR PRINTER");

  int page_lines = 0;
  PrintListingHeader(program, page_lines);

  FileTable& files = program.files();
  LineRoom line;
  ListCatalogue(
      files, ListedRecords::kRounded, [&](std::span<const uint8_t> image) {
        console.PrintPrinterLine(FormatRecordLine(image, line));
        if (++page_lines >= kPageEndAt) {
          PrintStatement(console, Target::kPrinter).Text(kPageEnd).End();
          PrintListingHeader(program, page_lines);
        }
      });
  files.CloseAll();

  // The printer is closed after the close line, so that a spooler receives
  // the whole listing as one job.
  PrintStatement(console, Target::kPrinter).Text(kCloseLine).End();
  program.CloseAll();
}

}  // namespace vorplex
