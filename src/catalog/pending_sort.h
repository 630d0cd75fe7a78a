// The sort that a scan leaves pending: the re-sort flag decides whether the
// catalogue is sorted before the duplicate scan.
#pragma once

#include <functional>

#include "catalog/duplicate_pairs.h"
#include "catalog/sort_catalog.h"

namespace vorplex {

class FileTable;

// Opens the flag file as file 6 and reads it; when set, calls
// `before_sort`, sorts (which closes every file), deletes the flag file and
// puts the sorted copy in the catalogue's place. Returns whether it sorted;
// otherwise the flag file stays open. Where `pairs` is given, it hears the
// sort and keeps what the sort leaves.
bool SortWhenFlagged(FileTable& files, PseudoRandom& random,
                     SortProgress& progress,
                     const std::function<void()>& before_sort,
                     SortedPairs* pairs = nullptr);

}  // namespace vorplex
