/*
 * Opens the catalogue in slot 1 and turns its length into the number of records that the returned
 * pass reads, starting at record 1; the caller chooses how a partial record counts.
 */
#include "catalog/catalog_listing.h"

#include <cstdint>

#include "shell/file_table.h"

namespace vorplex {
namespace {

constexpr int kCatalog = 1;

}  // namespace

RecordBlocks OpenListing(FileTable& files, ListedRecords which) {
  files.Open(kCatalog, kCatalogFile, kCatalogRecordLength);
  const uint64_t length = files.Length(kCatalog);
  const int64_t count =
      which == ListedRecords::kWhole
          ? RecordCount::Whole(length, kCatalogRecordLength)
          : RecordCount::Rounded(length, kCatalogRecordLength);
  return RecordBlocks(files, kCatalog, kCatalogRecordLength, 1, count);
}

}  // namespace vorplex
