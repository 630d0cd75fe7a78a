// Menu function 2: compacts the catalogue without a diskette's records, then
// catalogues the files in its root directory.
#pragma once

#include "catalog/disk_records.h"

namespace vorplex {

class Session;

// Asks for the diskette's number and drive; returns whether a compacted
// copy without that diskette's records waits to replace the catalogue.
PendingCopy PurgeDiskEntries(Session& program);
// Reads the drive, puts a pending copy in the catalogue's place once the
// listing is read and the files are open, and adds the files. Ended before
// that, the copy is dropped and the catalogue stays as it was.
void ScanDiskette(Session& program, PendingCopy pending = PendingCopy::kNone);
// Both steps.
void AddOrUpdateDisk(Session& program);

}  // namespace vorplex
