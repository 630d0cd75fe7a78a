#include "functions/search_catalog.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "catalog/record_blocks.h"
#include "catalog/records.h"
#include "shell/line_input.h"
#include "shell/number_text.h"
#include "shell/program.h"
#include "shell/text.h"
#include "shell/window.h"

namespace vorplex {
namespace {

constexpr int kCatalog = 1;
constexpr char kPrompt[] = "ENTER NAME TO SEARCH FOR";
constexpr char kContinue[] = "HIT ANY KEY TO CONTINUE";
constexpr int kLinesPerPage = 13;

// The disk number as the search sees it: sign position and digits. Records
// of one disk usually stand together, so the last text is kept.
class DiskText {
 public:
  std::string_view Of(int16_t disk) {
    if (disk != disk_) {
      disk_ = disk;
      text_ = NumberText(Number(disk));
    }
    return text_;
  }

 private:
  int disk_ = std::numeric_limits<int>::min();
  std::string text_;
};

// Whether some disk-number text (at most a sign and five digits) can hold
// `text`; when not, the disk test is left out of the scan.
bool CanBeInDiskText(std::string_view text) {
  return text.size() <= 6 &&
         text.find_first_not_of(" -0123456789") == std::string_view::npos;
}

bool Matches(std::span<const uint8_t> image, std::string_view text,
             bool test_disk, DiskText& disk_text) {
  if (ImageText(image, 14, 40).find(text) != std::string_view::npos) return true;
  if (test_disk) {
    auto disk = static_cast<int16_t>(image[12] | image[13] << 8);
    if (disk_text.Of(disk).find(text) != std::string_view::npos) return true;
  }
  return ImageText(image, 0, 12).find(text) != std::string_view::npos;
}

}  // namespace

void PrintMatchLine(Program& program, SearchPage& page) {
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

void SearchCatalog(Program& program) {
  Console& console = program.console();
  StandardWindow(console);
  console.MoveCursor(4, 5);
  SearchPage page;
  page.text = UpperCase(ReadLine(program, kPrompt));
  if (!page.text.empty()) {
    FileTable& files = program.files();
    files.Open(kCatalog, kCatalogFile, kCatalogRecordLength);
    const int64_t bound =
        RecordCount::Unrounded(files.Length(kCatalog), kCatalogRecordLength);
    RecordBlocks records(files, kCatalog, kCatalogRecordLength, 1, bound);
    // Without the disk test a record can match only where its bytes hold
    // the text, so the records between such places are passed over.
    const bool test_disk = CanBeInDiskText(page.text);
    DiskText disk_text;
    for (;;) {
      if (!test_disk) records.SkipRecordsWithout(page.text);
      auto image = records.Next();
      if (image.empty()) break;
      if (!Matches(image, page.text, test_disk, disk_text)) continue;
      CatalogImage whole;
      std::copy(image.begin(), image.end(), whole.begin());
      page.record = CatalogRecord::Decode(whole);
      PrintMatchLine(program, page);
    }
  }
  program.CloseAll();
  console.PrintAt(21, 5, kContinue);
  program.keyboard().WaitForKey();
}

}  // namespace vorplex
