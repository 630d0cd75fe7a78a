// The file work of the listing: every record of the catalogue in order.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "catalog/records.h"

namespace vorplex {

class FileTable;

// Which records a listing takes: the whole ones, or as many as the file's
// length rounds to, a trailing part of a record read with zero bytes.
enum class ListedRecords { kWhole, kRounded };

// Opens the catalogue as file 1 and calls `listed` with the image of each
// record in catalogue order. The file stays open.
void ListCatalogue(
    FileTable& files, ListedRecords which,
    const std::function<void(std::span<const uint8_t> image)>& listed);

}  // namespace vorplex
