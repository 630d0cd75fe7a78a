// The pair scan of the duplicate finder: neighbouring records of the
// catalogue whose names agree but for their last three characters.
#pragma once

#include <functional>
#include <string_view>

#include "catalog/records.h"

namespace vorplex {

class FileTable;

struct DuplicatePair {
  CatalogRecord first;
  CatalogRecord second;
  // "POSSIBLE ERROR" for two records of one disk, "POSSIBLE ARJ FILE" for
  // two names whose base is followed by 'A'; empty otherwise.
  std::string_view note;
};

// How the scan reads the catalogue: where the host's cache holds it (the
// quickest, for a scan that runs through), or in blocks, for a scan that
// waits between pairs: a catalogue cut short by another program during a
// wait then reads as zero bytes rather than faulting a view.
enum class PairScanReads { kWhereCached, kInBlocks };

// Opens the catalogue as file 1 and calls `found` for every pair, in
// catalogue order; the files stay open.
void ScanDuplicatePairs(FileTable& files, PairScanReads reads,
                        const std::function<void(const DuplicatePair&)>& found);

}  // namespace vorplex
