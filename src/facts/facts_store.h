// The facts beside the catalogue: each disk's volume, source and damage and
// each of its files, in the SQLite database VORPLEX.SQLITE of the data
// folder. The catalogue stays the truth: the facts of a disk carry the
// fingerprint of its records (see RecordsFingerprints), and a reader takes
// them only when it matches. Nothing here raises: a database that cannot be
// used never stops the catalogue's work, it is told in `notices()`.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/drives/disk_facts.h"

namespace vorplex {

inline constexpr char kFactsFile[] = "VORPLEX.SQLITE";
// Where a damaged database is set aside.
inline constexpr char kDamagedFactsFile[] = "VORPLEX.SQLITE.damaged";
// What a pending mark puts before a disk's fingerprint.
inline constexpr char kPendingMark[] = "pending ";

// A disk's facts as stored, its files apart.
struct StoredDisk {
  int16_t number = 0;
  DiskFacts facts;         // files empty
  int64_t scanned_at = 0;  // seconds since 1970, UTC
  std::string fingerprint;
};

// A file's facts as stored, with its disk.
struct StoredFile {
  int16_t disk = 0;
  FileFacts file;
};

class FactsStore {
 public:
  enum class Mode { kRead, kWrite };

  // The database of `folder`. kWrite creates a missing one; a damaged one
  // (or one of a layout this program does not know) is set aside as
  // kDamagedFactsFile and a fresh one made; a folder that refuses writes
  // gives a store that reads alone. kRead opens an existing database to
  // read, without creating or changing it (a read-only folder included).
  static std::unique_ptr<FactsStore> Open(const std::string& folder, Mode mode);
  // Whether `folder` holds a database, damaged or not.
  static bool Present(const std::string& folder);
  ~FactsStore();
  FactsStore(const FactsStore&) = delete;
  FactsStore& operator=(const FactsStore&) = delete;

  // False when there is no database to read.
  bool readable() const { return db_ != nullptr; }
  bool writable() const { return writable_; }
  // What went wrong, one line each, for standard error.
  const std::vector<std::string>& notices() const { return notices_; }

  // The facts of disk `number` replaced by `facts`, scanned at `scanned_at`,
  // for records whose fingerprint is `fingerprint`; kept until Commit.
  void PutDisk(int16_t number, DiskFacts facts, std::string fingerprint,
               int64_t scanned_at);
  // The facts of disk `number` dropped at the next Commit.
  void RemoveDisk(int16_t number);
  // Before the catalogue replaces or drops the records of `numbers`: marks
  // their stored facts pending in one commit synced to the disk, so that a
  // run that ends before its Commit leaves facts no reader takes (a marked
  // fingerprint matches no records). Commit clears the marks of the disks
  // it writes. False, with a notice, when the marks could not be written.
  bool MarkPending(const std::vector<int16_t>& numbers);
  // Takes the marks back: the catalogue kept the records they describe.
  void UnmarkPending(const std::vector<int16_t>& numbers);
  // Writes what was put and removed since the last Commit in one
  // transaction. A database found damaged is set aside and the writes go
  // to a fresh one.
  void Commit();

  // Every stored disk, by number; none when the database fails.
  std::vector<StoredDisk> Disks();
  // What ForEachDisk reads of each disk: everything, or only what the
  // listing of the disks shows (number, label, form, source, time of scan)
  // and the fingerprint, the rest left as a StoredDisk starts.
  enum class DiskFields { kAll, kListed };
  // Every stored disk, by number, each given in turn to `take` (the same
  // object again: what `take` keeps it copies). A failure ends the rows,
  // with a notice.
  void ForEachDisk(DiskFields fields,
                   const std::function<void(const StoredDisk&)>& take);
  // Every stored file, by disk and then in the order of its disk.
  void ForEachFile(const std::function<void(const StoredFile&)>& take);
  // The files whose content was read and whose size and SHA-256 another
  // file shares, by size, SHA-256, disk and order on the disk.
  std::vector<StoredFile> FilesSharingContent();

 private:
  struct Change {
    int16_t number;
    bool remove;
    DiskFacts facts;
    std::string fingerprint;
    int64_t scanned_at;
  };

  FactsStore(std::string folder, Mode mode)
      : folder_(std::move(folder)), mode_(mode) {}
  std::string PathOf(const char* name) const { return folder_ + "/" + name; }
  // Opens the database as `mode_` asks; false when it is damaged.
  bool OpenDatabase();
  void Close();
  // Renames the damaged database away, with a notice.
  void SetAside();
  // Tells a failure of the database while `doing`.
  void Failed(int rc, const char* doing);
  // Runs `sql` with ?1 bound to each of `numbers` in one transaction.
  int UpdateEach(const char* sql, const std::vector<int16_t>& numbers);
  struct DiskStatements;
  int WriteChanges();
  int WriteDisk(DiskStatements& statements, const Change& change);

  std::string folder_;
  Mode mode_;
  sqlite3* db_ = nullptr;
  bool writable_ = false;
  std::vector<Change> changes_;
  std::vector<std::string> notices_;
};

}  // namespace vorplex
