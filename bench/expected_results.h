// What the benchmarked runs must produce, worked out here independently of
// the program's code, so that a fast wrong answer is caught.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorplex::bench {

// The catalogue in the order the sort writes it: ascending record images,
// the names beginning with "!" or later first, then those beginning below
// "!".
std::string SortedCatalog(const std::string& catalog);

// The neighbouring pairs whose names agree without their last three
// characters (a name shorter than three characters stands for itself).
int64_t CountPairs(const std::string& sorted_catalog);

// The records whose name or description holds `text`.
int64_t CountMatches(const std::string& catalog, std::string_view text);

// The names of the records of disk `disk` in `catalog`, trailing blanks
// left off, in ascending order.
std::vector<std::string> NamesOnDisk(const std::string& catalog, int disk);

// The text lines of `lines` in the order of `sort` in the "C" locale.
std::string SortedLines(const std::string& lines);

// The bytes the listing sends to the printer for `catalog`.
std::string ListingBytes(const std::string& catalog);

}  // namespace vorplex::bench
