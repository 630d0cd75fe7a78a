/*
 * Replaces a diskette's records without editing the catalogue in place. CopyWithoutDisk fills a
 * separate file with the records to keep, OpenForAdding renames that file over the catalogue, and
 * AddDiskRecords appends the new records through the same slots. Until the rename, DropCopy can
 * discard the copy and leave the catalogue as it was.
 */
#include "catalog/disk_records.h"

#include <algorithm>
#include <string_view>

#include "catalog/record_block_writer.h"
#include "catalog/record_blocks.h"

namespace vorplex {
namespace {

// The part of the deleted marker that marks a record as left out.
constexpr std::string_view kMarkerStem(kDeletedMarker, 8);

// Bytes of an incomplete last record are not counted, so they are neither searched nor copied.
int64_t WholeRecords(FileTable& files, int catalog) {
  return RecordCount::Whole(files.Length(catalog), kCatalogRecordLength);
}

}  // namespace

bool HoldsDiskRecords(FileTable& files, int catalog, int16_t disk) {
  RecordBlocks records(files, catalog, kCatalogRecordLength, 1,
                       WholeRecords(files, catalog));
  for (auto bytes = records.Next(); !bytes.empty(); bytes = records.Next()) {
    if (CatalogRecord::DiskNumberOf(bytes) == disk) return true;
  }
  return false;
}

void CopyWithoutDisk(FileTable& files, int catalog, int copy, int16_t disk,
                     const std::function<void()>& left_out) {
  files.OpenEmpty(copy, kCompactionFile, kCatalogRecordLength);
  RecordBlocks records(files, catalog, kCatalogRecordLength, 1,
                       WholeRecords(files, catalog));
  RecordBlockWriter kept(files, copy, kCatalogRecordLength);
  for (auto bytes = records.Next(); !bytes.empty(); bytes = records.Next()) {
    // Only the first eight characters of the marker are compared, so whatever follows them in the
    // name makes no difference.
    if (CatalogRecord::DiskNumberOf(bytes) == disk ||
        CatalogRecord::FileNameOf(bytes).starts_with(kMarkerStem)) {
      left_out();
    } else {
      kept.Add(bytes);
    }
  }
  kept.Flush();
}

void OpenForAdding(FileTable& files, PendingCopy pending, int catalog,
                   int log) {
  const bool compacted = pending == PendingCopy::kCompacted;
  files.Open(catalog, compacted ? kCompactionFile : kCatalogFile,
             kCatalogRecordLength);
  files.Open(log, kAddLogFile, kAddLogRecordLength);
  // Renamed after both opens, so an open that throws leaves the old catalogue under its name.
  if (compacted) files.RenameOpen(catalog, kCatalogFile);
}

void DropCopy(FileTable& files) {
  HostFiles& host = files.host();
  try {
    if (host.Exists(kCompactionFile)) host.Remove(kCompactionFile);
  } catch (...) {
    // A copy that cannot be removed is emptied by the next compaction; this
    // runs while a step ends, so nothing may escape.
  }
}

void AddDiskRecords(FileTable& files, int catalog, int log, int16_t disk,
                    const std::vector<std::string>& names,
                    const std::function<void(const CatalogRecord&)>& added) {
  // One record serves all names: disk number and description stay the same, and only the name
  // changes in the loop.
  CatalogRecord record;
  record.disk_number = disk;
  record.description = FieldText<40>(kNoDescription);
  for (const std::string& name : names) {
    record.file_name = FieldText<12>(name);
    const int64_t position = files.Append(catalog, record.Encode());
    added(record);
    // The log keeps just the low 16 bits of the position, as a signed number: 40000 is stored as
    // -25536, and 65537 as 1.
    const AddLogRecord entry{
        'A', disk, static_cast<int16_t>(static_cast<uint16_t>(position))};
    files.Append(log, entry.Encode());
  }
}

void SetResortFlag(FileTable& files, int flag) {
  files.Open(flag, kResortFlagFile, kFlagRecordLength);
  // Always written as record 1, so setting the flag again overwrites it instead of adding another.
  files.WriteRecord(flag, 1, NewFlagText());
}

}  // namespace vorplex
