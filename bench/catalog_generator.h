// Generated catalogues for the benchmarks: realistic 8.3 names (mostly
// distinct, one in twenty a file kept twice), disk numbers
// 1 to 2,000, mostly "<NO DESCRIP>".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/records.h"

namespace vorplex::bench {

// `count` records in the byte layout of the catalogue, the same for the
// same count.
std::string GenerateCatalog(int64_t count);

// The records as text lines (the disk number as four hex digits, so no
// record byte can end a line early), for the line tools compared with.
std::string CatalogAsLines(const std::string& catalog);

}  // namespace vorplex::bench
