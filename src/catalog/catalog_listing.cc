#include "catalog/catalog_listing.h"

#include <cstdint>

#include "catalog/file_table.h"
#include "catalog/record_blocks.h"

namespace vorplex {
namespace {

constexpr int kCatalog = 1;

}  // namespace

void ListCatalogue(
    FileTable& files, ListedRecords which,
    const std::function<void(std::span<const uint8_t> image)>& listed) {
  files.Open(kCatalog, kCatalogFile, kCatalogRecordLength);
  const uint64_t length = files.Length(kCatalog);
  const int64_t count =
      which == ListedRecords::kWhole
          ? RecordCount::Whole(length, kCatalogRecordLength)
          : RecordCount::Rounded(length, kCatalogRecordLength);
  RecordBlocks records(files, kCatalog, kCatalogRecordLength, 1, count);
  for (auto bytes = records.Next(); !bytes.empty(); bytes = records.Next()) {
    listed(bytes);
  }
}

}  // namespace vorplex
