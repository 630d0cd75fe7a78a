// The file work of the listing: every record of the catalogue in order.
#pragma once

#include <cstdint>
#include <span>

#include "catalog/record_blocks.h"
#include "catalog/records.h"

namespace vorplex {

// Which records a listing takes: the whole ones, or as many as the file's
// length rounds to, a trailing part of a record read with zero bytes.
enum class ListedRecords { kWhole, kRounded };

// Opens the catalogue as file 1 and returns the pass over the records a
// listing takes. The file stays open.
RecordBlocks OpenListing(FileTable& files, ListedRecords which);

// Calls `listed` with the image of each record of the listing, in
// catalogue order.
template <class Listed>
void ListCatalogue(FileTable& files, ListedRecords which, Listed&& listed) {
  RecordBlocks records = OpenListing(files, which);
  for (auto bytes = records.Next(); !bytes.empty(); bytes = records.Next()) {
    listed(bytes);
  }
}

}  // namespace vorplex
