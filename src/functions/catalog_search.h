// The file work of the search: every record whose description, disk number
// or name holds a text, in catalogue order.
#pragma once

#include <functional>
#include <string_view>

#include "catalog/records.h"

namespace vorplex {

class FileTable;

// Opens the catalogue as file 1 and calls `found` for every record that
// holds `text` (compared as it is; the callers upper-case it) in its
// description, in the text of its disk number as printed, or in its name.
// The file stays open.
void FindRecords(FileTable& files, std::string_view text,
                 const std::function<void(const CatalogRecord&)>& found);

}  // namespace vorplex
