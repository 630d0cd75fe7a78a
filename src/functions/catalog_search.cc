#include "functions/catalog_search.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "catalog/record_blocks.h"
#include "shell/file_table.h"
#include "shell/number_text.h"

namespace vorplex {
namespace {

constexpr int kCatalog = 1;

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
  if (CatalogRecord::DescriptionOf(image).find(text) != std::string_view::npos)
    return true;
  if (test_disk &&
      disk_text.Of(CatalogRecord::DiskNumberOf(image)).find(text) !=
          std::string_view::npos) {
    return true;
  }
  return CatalogRecord::FileNameOf(image).find(text) != std::string_view::npos;
}

}  // namespace

void FindRecords(FileTable& files, std::string_view text,
                 const std::function<void(const CatalogRecord&)>& found) {
  files.Open(kCatalog, kCatalogFile, kCatalogRecordLength);
  const int64_t bound =
      RecordCount::Unrounded(files.Length(kCatalog), kCatalogRecordLength);
  RecordBlocks records(files, kCatalog, kCatalogRecordLength, 1, bound);
  // Without the disk test a record can match only where its bytes hold the
  // text, so the records between such places are passed over.
  const bool test_disk = CanBeInDiskText(text);
  DiskText disk_text;
  CatalogImage whole;
  for (;;) {
    if (!test_disk) records.SkipRecordsWithout(text);
    auto image = records.Next();
    if (image.empty()) break;
    if (!Matches(image, text, test_disk, disk_text)) continue;
    std::copy(image.begin(), image.end(), whole.begin());
    found(CatalogRecord::Decode(whole));
  }
}

}  // namespace vorplex
