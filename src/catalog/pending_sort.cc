#include "catalog/pending_sort.h"

#include <utility>

#include "catalog/records.h"
#include "catalog/replace_catalog.h"
#include "shell/file_table.h"

namespace vorplex {
namespace {

constexpr int kFlagNumber = 6;

}  // namespace

bool SortWhenFlagged(FileTable& files, PseudoRandom& random,
                     SortProgress& progress,
                     const std::function<void()>& before_sort,
                     SortedPairs* pairs) {
  files.Open(kFlagNumber, kResortFlagFile, kFlagRecordLength);
  FlagText flag{};
  files.ReadRecord(kFlagNumber, 1, flag);
  if (!FlagIsSet(flag)) return false;
  before_sort();
  // The sort closes every file, the flag file included. The flag goes only
  // once the sorted copy is the catalogue, so that a run cut off before
  // leaves the next one a sort to do.
  CopyGuard copy(files, kSortOutputFile);
  {
    SortedEntries sorted = SortCatalog(files, random, progress, pairs);
    if (pairs != nullptr) pairs->Keep(std::move(sorted));
  }
  ReplaceCatalog(files, kSortOutputFile);
  copy.Placed();
  files.Delete(kResortFlagFile);
  return true;
}

}  // namespace vorplex
