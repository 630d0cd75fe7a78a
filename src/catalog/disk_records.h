// The file work of adding or updating one diskette, shared by the menu
// function and the command line: finding and leaving out a diskette's old
// records, putting the compacted copy in the catalogue's place, and
// appending the new records with their add-log entries.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalog/records.h"
#include "shell/file_table.h"

namespace vorplex {

// True when a whole record of the file open as `catalog` has disk number
// `disk`.
bool HoldsDiskRecords(FileTable& files, int catalog, int16_t disk);

// Empties the compaction file, opens it as `copy`, and copies into it every
// record of `catalog` except those of `disk` and those whose name begins
// with the deleted marker. `left_out` is called once for each record left
// out. The catalogue itself is not written.
void CopyWithoutDisk(FileTable& files, int catalog, int copy, int16_t disk,
                     const std::function<void()>& left_out);

// Whether a compacted copy waits to replace the catalogue.
enum class PendingCopy { kNone, kCompacted };

// Opens the file that will be the catalogue as `catalog` (the compacted
// copy when one is pending) and the add-log as `log`. A pending copy then
// replaces the catalogue, so the slot holds the catalogue afterwards.
void OpenForAdding(FileTable& files, PendingCopy pending, int catalog, int log);

// Removes a compacted copy that will not replace the catalogue.
void DropCopy(FileTable& files);

// Drops a pending copy when the step ends, however it ends, unless the
// copy was placed first.
class CopyGuard {
 public:
  CopyGuard(FileTable& files, PendingCopy pending)
      : files_(files), pending_(pending) {}
  ~CopyGuard() {
    if (pending_ == PendingCopy::kCompacted) DropCopy(files_);
  }
  CopyGuard(const CopyGuard&) = delete;
  CopyGuard& operator=(const CopyGuard&) = delete;
  void Placed() { pending_ = PendingCopy::kNone; }

 private:
  FileTable& files_;
  PendingCopy pending_;
};

// Appends one record of `disk` for each name, with its add-log entry;
// `added` sees each record after it is written.
void AddDiskRecords(FileTable& files, int catalog, int log, int16_t disk,
                    const std::vector<std::string>& names,
                    const std::function<void(const CatalogRecord&)>& added);

// Writes the re-sort flag through the slot `flag`.
void SetResortFlag(FileTable& files, int flag);

}  // namespace vorplex
