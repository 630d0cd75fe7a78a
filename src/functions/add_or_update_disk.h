// Menu function 2: compacts the catalogue without a diskette's records, then
// catalogues the files in its root directory; the catalogue changes once,
// when the drive is read and the copy is whole.
#pragma once

#include "catalog/disk_records.h"

namespace vorplex {

class Session;

// The files of menu function 2: the purge's catalogue and copy, the scan's
// add-log and flag file.
inline constexpr UpdateSlots kMenuUpdateSlots{
    .catalog = 3, .copy = 4, .log = 2, .flag = 6};

// Asks for the diskette's number and drive; when the catalogue holds
// records of that number, writes the copy without them for `update`.
void PurgeDiskEntries(Session& program, CatalogUpdate& update);
// Reads the drive and adds its files to `update`, which then puts its copy
// in the catalogue's place. Ended before, the catalogue stays as it was.
void ScanDiskette(Session& program, CatalogUpdate& update);
// The scan alone: the drive's files added after the catalogue's records.
void ScanDiskette(Session& program);
// Both steps.
void AddOrUpdateDisk(Session& program);

}  // namespace vorplex
