// The file work of adding or updating diskettes, shared by the menu
// function and the command line. A run takes one diskette after another,
// each replacing the records of its number as the menu function does; the
// catalogue then changes in one step: a new copy holding the records kept
// and the new ones is synced, the re-sort flag is set, the copy takes the
// catalogue's name, and the add-log gets an entry for each record added,
// the same entries as for the diskettes added one by one. A run that ends
// before leaves the catalogue and the flag as they were.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalog/records.h"
#include "catalog/replace_catalog.h"
#include "shell/file_table.h"

namespace vorplex {

// The file numbers a run uses.
struct UpdateSlots {
  int catalog;
  int copy;
  int log;
  int flag;
};

class CatalogUpdate {
 public:
  CatalogUpdate(FileTable& files, UpdateSlots slots);
  CatalogUpdate(const CatalogUpdate&) = delete;
  CatalogUpdate& operator=(const CatalogUpdate&) = delete;

  // Opens the catalogue and counts its records by disk, once, and opens
  // the add-log: a failure of either comes before any diskette is taken.
  void Prepare();
  // The next diskette replaces `disk`: when the catalogue, as the run has
  // left it so far, holds a record of `disk`, those records and every
  // record whose name begins with the deleted marker are left out. Returns
  // how many are left out.
  int64_t Replace(int16_t disk);
  // How many records of `disk` itself the catalogue, as the run has left
  // it so far, holds: those a Replace of `disk` leaves out besides the
  // marked records of other disks.
  int64_t HeldOf(int16_t disk);
  // Appends one record of `disk` for each name, after the records so far.
  void Add(int16_t disk, std::vector<std::string> names);
  // The diskettes added so far.
  size_t diskettes() const { return diskettes_.size(); }
  // Whether the copy has taken the catalogue's place.
  bool placed() const { return placed_; }

  // Writes the copy with the catalogue's records that the run keeps,
  // calling `left_out` for each one it leaves out; the new records follow
  // in Finish. For a copy made before the last diskette's names are known,
  // as the menu function makes it: no Replace may follow.
  void CopyKept(const std::function<void()>& left_out);
  // Writes the new records into the copy, syncs it, sets the re-sort flag
  // and puts the copy in the catalogue's place, then writes the add-log
  // entries; `added` sees each new record as it is written. Without a
  // change to the catalogue only the flag is set (a diskette was read).
  // Every file is closed at the end.
  void Finish(const std::function<void(const CatalogRecord&)>& added);

 private:
  struct Diskette {
    int16_t disk;
    std::vector<std::string> names;
    int64_t first_record;  // the record number of its first name
    size_t compactions_before;
  };
  // A trailing part of a record: padded by the first record added, left
  // out by the first compaction.
  enum class Tail { kNone, kPending, kPadded, kDropped };

  void Survey();
  void OpenCatalog();
  bool Changes() const;
  void WriteNewRecords(const std::function<void(const CatalogRecord&)>& added);
  void WriteAddLog();
  // Whether a record of the catalogue as it was outlives the run's
  // compactions, which leave out the disks marked in `compacted`.
  bool Kept(int16_t disk, bool marked,
            const std::vector<bool>& compacted) const;
  int64_t& Held(int16_t disk) { return held_[static_cast<uint16_t>(disk)]; }

  FileTable& files_;
  UpdateSlots slots_;
  std::optional<CopyGuard> copy_guard_;  // from the copy's creation on
  bool surveyed_ = false;
  bool copied_ = false;
  bool placed_ = false;
  int64_t whole_ = 0;  // whole records of the catalogue before the run
  CatalogImage tail_{};
  Tail tail_state_ = Tail::kNone;
  // As the run has left the catalogue so far: its whole records, those of
  // each disk, and of those the ones whose name begins with the marker.
  int64_t records_ = 0;
  std::vector<int64_t> held_;
  std::map<int16_t, int64_t> marked_;
  std::vector<int16_t> compactions_;  // the disk of each, in order
  std::vector<Diskette> diskettes_;
};

// Sets the re-sort flag through the slot `flag` unless it is set: the flag
// file is made anew (never written through a link planted under its name),
// synced with its folder entry. A flag file whose writing fails is removed.
// Returns whether it made the flag.
bool SetResortFlag(FileTable& files, int flag);

}  // namespace vorplex
