/*
 * Plans a run's changes to the catalogue in memory, then carries them out through a copy. Survey
 * counts what the file holds, and Replace and Add alter those counts and note compactions and
 * diskettes in order. CopyKept and WriteNewRecords replay these notes on the records, so they must
 * leave out the same ones Replace counted. Finish then syncs the copy, sets the flag, renames the
 * copy and writes the log, in that order.
 */
#include "catalog/disk_records.h"

#include <string_view>
#include <utility>

#include "catalog/record_block_writer.h"
#include "catalog/record_blocks.h"

namespace vorplex {
namespace {

// The part of the deleted marker that marks a record as left out.
constexpr std::string_view kMarkerStem(kDeletedMarker, 8);

bool IsMarked(std::string_view name) { return name.starts_with(kMarkerStem); }

// Whether the flag file holds the set flag now; read without creating it
// or writing anything.
bool FlagIsSetNow(FileTable& files) {
  HostFiles& host = files.host();
  return files.traps().Attempt([&] {
    if (!host.Exists(kResortFlagFile)) return false;
    const HostFiles::Handle handle = host.OpenForReading(kResortFlagFile);
    FlagText flag{};
    try {
      host.ReadAt(handle, 0, flag);
    } catch (...) {
      host.Close(handle);
      throw;
    }
    host.Close(handle);
    return FlagIsSet(flag);
  });
}

// Whether `name` is in the folder; false when that cannot be told.
bool StillThere(FileTable& files, const std::string& name) noexcept {
  try {
    return files.host().Exists(name);
  } catch (...) {
    // Finish then keeps the flag, and its own error still reaches the caller.
    return false;
  }
}

}  // namespace

CatalogUpdate::CatalogUpdate(FileTable& files, UpdateSlots slots)
    : files_(files), slots_(slots) {}

void CatalogUpdate::OpenCatalog() {
  if (!files_.IsOpen(slots_.catalog)) {
    files_.Open(slots_.catalog, kCatalogFile, kCatalogRecordLength);
  }
}

void CatalogUpdate::Prepare() {
  Survey();
  if (!files_.IsOpen(slots_.log)) {
    files_.Open(slots_.log, kAddLogFile, kAddLogRecordLength);
  }
}

void CatalogUpdate::Survey() {
  // Counting again would undo what Replace and Add have done to the counts since.
  if (surveyed_) return;
  OpenCatalog();
  const uint64_t length = files_.Length(slots_.catalog);
  whole_ = RecordCount::Whole(length, kCatalogRecordLength);
  held_.assign(kDiskNumbers, 0);
  marked_.clear();
  RecordBlocks records(files_, slots_.catalog, kCatalogRecordLength, 1, whole_);
  for (auto bytes = records.Next(); !bytes.empty(); bytes = records.Next()) {
    const int16_t disk = CatalogRecord::DiskNumberOf(bytes);
    // Held indexes by the number taken as unsigned, so disk -1 is counted in slot 65535.
    ++Held(disk);
    if (IsMarked(CatalogRecord::FileNameOf(bytes))) ++marked_[disk];
  }
  records_ = whole_;
  // With three whole records and five bytes more, whole_ is 3 and the part is read as record 4. It
  // stays out of the counts until Add pads it.
  if (length % kCatalogRecordLength != 0) {
    files_.ReadRecord(slots_.catalog, whole_ + 1, tail_);
    tail_state_ = Tail::kPending;
  }
  // Set last, so that a survey that fails partway is begun anew by the next call.
  surveyed_ = true;
}

int64_t CatalogUpdate::HeldOf(int16_t disk) {
  Survey();
  return Held(disk);
}

int64_t CatalogUpdate::Replace(int16_t disk) {
  Survey();
  // Without a record of the disk there is no compaction, so marked records and a partial one stay
  // too.
  if (Held(disk) == 0) return 0;
  int64_t left_out = Held(disk);
  for (const auto& [other, marked] : marked_) {
    // The disk's own marked records are already in its count. If disk 5 holds 10 records, 2 of
    // them marked, and disk 7 holds 4, 3 of them marked, replacing 5 leaves out 10 + 3 = 13 and
    // disk 7 keeps 1.
    if (other == disk) continue;
    left_out += marked;
    Held(other) -= marked;
  }
  Held(disk) = 0;
  marked_.clear();
  records_ -= left_out;
  compactions_.push_back(disk);
  if (tail_state_ == Tail::kPending) tail_state_ = Tail::kDropped;
  return left_out;
}

void CatalogUpdate::Add(int16_t disk, std::vector<std::string> names) {
  Survey();
  if (!names.empty() && tail_state_ == Tail::kPending) {
    // The first record added pads the partial one to a whole record.
    tail_state_ = Tail::kPadded;
    const int16_t tail_disk = CatalogRecord::DiskNumberOf(tail_);
    ++records_;
    ++Held(tail_disk);
    if (IsMarked(CatalogRecord::FileNameOf(tail_))) ++marked_[tail_disk];
  }
  // Taken after any padding: with 99 whole records and a padded one, the first name gets number
  // 101. The number of compactions so far later tells which ones came after this diskette.
  Diskette diskette{disk, std::move(names), records_ + 1, compactions_.size()};
  const auto count = static_cast<int64_t>(diskette.names.size());
  records_ += count;
  Held(disk) += count;
  for (const std::string& name : diskette.names) {
    if (IsMarked(name)) ++marked_[disk];
  }
  diskettes_.push_back(std::move(diskette));
}

bool CatalogUpdate::Kept(int16_t disk, bool marked,
                         const std::vector<bool>& compacted) const {
  // A compacted disk loses all its old records, while a marked record of another disk goes with
  // the first compaction, whichever disk that was for.
  if (compacted[DiskSlotOf(disk)]) return false;
  return !marked || compactions_.empty();
}

bool CatalogUpdate::Changes() const {
  // A copy already made is put in place even when no names were added.
  if (copied_ || !compactions_.empty()) return true;
  for (const Diskette& diskette : diskettes_) {
    if (!diskette.names.empty()) return true;
  }
  return false;
}

void CatalogUpdate::CopyKept(const std::function<void()>& left_out) {
  Survey();
  OpenCatalog();
  files_.CheckWritable(slots_.catalog);
  std::vector<bool> compacted(kDiskNumbers, false);
  for (int16_t disk : compactions_) compacted[DiskSlotOf(disk)] = true;
  copy_guard_.emplace(files_, kCompactionFile);
  files_.OpenEmpty(slots_.copy, kCompactionFile, kCatalogRecordLength);
  RecordBlocks records(files_, slots_.catalog, kCatalogRecordLength, 1, whole_);
  if (compactions_.empty()) {
    // Nothing is left out: the whole records go over a block at a time.
    std::vector<uint8_t> block;
    const int64_t per_block =
        static_cast<int64_t>(kRecordBlockBytes) / kCatalogRecordLength;
    for (auto run = records.NextRun(block, per_block); !run.empty();
         run = records.NextRun(block, per_block)) {
      files_.Append(slots_.copy, run);
    }
  }
  RecordBlockWriter kept(files_, slots_.copy, kCatalogRecordLength);
  // Both loops draw on the same `records`, so after the block copy this one finds nothing left.
  for (auto bytes = records.Next(); !bytes.empty(); bytes = records.Next()) {
    if (Kept(CatalogRecord::DiskNumberOf(bytes),
             IsMarked(CatalogRecord::FileNameOf(bytes)), compacted)) {
      kept.Add(bytes);
    } else {
      left_out();
    }
  }
  // A padded record had no compaction before it, since that would have dropped it, so testing it
  // against all compactions is right.
  if (tail_state_ == Tail::kPadded &&
      Kept(CatalogRecord::DiskNumberOf(tail_),
           IsMarked(CatalogRecord::FileNameOf(tail_)), compacted)) {
    kept.Add(tail_);
  }
  // Finish adds the new records through another writer, so those buffered here must reach the copy
  // first.
  kept.Flush();
  copied_ = true;
}

void CatalogUpdate::Finish(
    const std::function<void(const CatalogRecord&)>& added) {
  if (diskettes_.empty()) {
    files_.CloseAll();
    return;
  }
  Prepare();
  const bool changes = Changes();
  if (changes) {
    if (!copied_) {
      CopyKept([] {});
    } else if (!files_.IsOpen(slots_.copy)) {
      // Opened with its contents, not emptied: the kept records are already in it.
      files_.Open(slots_.copy, kCompactionFile, kCatalogRecordLength);
    }
    WriteNewRecords(added);
    files_.Sync(slots_.copy);
  }
  // Set before the rename, so a run cut off between the two leaves the old catalogue with the
  // flag, not the new one without it.
  const bool flag_made = SetResortFlag(files_, slots_.flag);
  if (changes) {
    files_.Close(slots_.catalog);
    try {
      files_.RenameOpen(slots_.copy, kCatalogFile);
    } catch (...) {
      // Given up before the copy took the catalogue's name, the run leaves
      // the flag as it was; once renamed, the catalogue keeps its flag.
      if (flag_made && StillThere(files_, kCompactionFile)) {
        // The copy still being under its own name shows that the rename did not happen; a flag set
        // before this run is left alone.
        DropFile(files_, kResortFlagFile);
      }
      throw;
    }
    copy_guard_->Placed();
    placed_ = true;
  }
  WriteAddLog();
  files_.CloseAll();
}

void CatalogUpdate::WriteNewRecords(
    const std::function<void(const CatalogRecord&)>& added) {
  // Whether a later compaction leaves out each diskette's disk, from the
  // last diskette back.
  std::vector<bool> compacted_later(kDiskNumbers, false);
  std::vector<bool> disk_left_out(diskettes_.size());
  size_t next = compactions_.size();
  for (size_t i = diskettes_.size(); i-- > 0;) {
    // Marks pile up because a compaction after one diskette is also after all earlier ones. With
    // compactions of disks 5 and 7 and a diskette added between them, only 7 is marked for it, so
    // it is left out only if its disk is 7.
    while (next > diskettes_[i].compactions_before) {
      compacted_later[DiskSlotOf(compactions_[--next])] = true;
    }
    disk_left_out[i] = compacted_later[DiskSlotOf(diskettes_[i].disk)];
  }
  RecordBlockWriter writer(files_, slots_.copy, kCatalogRecordLength);
  CatalogRecord record;
  record.description = FieldText<40>(kNoDescription);
  for (size_t i = 0; i < diskettes_.size(); ++i) {
    const Diskette& diskette = diskettes_[i];
    if (disk_left_out[i]) continue;
    const bool compaction_later =
        diskette.compactions_before < compactions_.size();
    record.disk_number = diskette.disk;
    for (const std::string& name : diskette.names) {
      // Any later compaction drops marked names, even when it was for another disk.
      if (compaction_later && IsMarked(name)) continue;
      record.file_name = FieldText<12>(name);
      writer.Add(record.Encode());
      added(record);
    }
  }
  writer.Flush();
}

void CatalogUpdate::WriteAddLog() {
  RecordBlockWriter log(files_, slots_.log, kAddLogRecordLength);
  // Diskettes that a later compaction left out are logged as well, as they would be if added one
  // by one.
  for (const Diskette& diskette : diskettes_) {
    for (size_t j = 0; j < diskette.names.size(); ++j) {
      // The position held when the diskette was added, whatever later compactions removed. The log
      // keeps its low 16 bits as a signed number: 40000 becomes -25536.
      const int64_t position = diskette.first_record + static_cast<int64_t>(j);
      const AddLogRecord entry{
          'A', diskette.disk,
          static_cast<int16_t>(static_cast<uint16_t>(position))};
      log.Add(entry.Encode());
    }
  }
  log.Flush();
}

bool SetResortFlag(FileTable& files, int flag) {
  // False tells Finish that the flag is not its own to remove if the rename fails.
  if (FlagIsSetNow(files)) return false;
  try {
    files.OpenEmpty(flag, kResortFlagFile, kFlagRecordLength);
    files.WriteRecord(flag, 1, NewFlagText());
    files.Sync(flag);
    files.traps().Attempt([&] { files.host().SyncFolder(); });
  } catch (...) {
    DropFile(files, kResortFlagFile);
    throw;
  }
  return true;
}

}  // namespace vorplex
