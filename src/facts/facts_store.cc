/*
 * Keeps the facts of disks and their files in an SQLite database and hands them back row by row.
 * PutDisk and RemoveDisk queue changes in memory, and Commit writes the queue in one transaction;
 * MarkPending writes at once, because its marks must be down before the catalogue changes. The
 * methods share one connection, a flag that it may write, and a list of notices that tells what
 * failed. Where opening or writing meets damage, the connection is closed first, then the file is
 * renamed and a new database opened.
 */
#include "facts/facts_store.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

#include "facts/facts_schema.h"
#include "facts/sqlite_statement.h"

namespace vorplex {
namespace {

// A store's connection is used by the thread that opened it alone, so
// SQLite need not lock its mutexes around every call.
constexpr int kOneThreadConnection = SQLITE_OPEN_NOMUTEX;

// SQLite's extended codes keep the primary code in their low byte: 267 is 11 + 256, and 267 & 0xFF
// gives 11, SQLITE_CORRUPT. OpenDatabase also uses SQLITE_NOTADB for a layout it does not know, so
// that is handled as damage too.
bool IsDamage(int rc) {
  return (rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB;
}

// The sectors 5 and 12 become "5 12"; no sectors give an empty text, which a NOT NULL column still
// accepts.
std::string SectorsText(const std::vector<uint64_t>& sectors) {
  std::string text;
  for (uint64_t sector : sectors) {
    if (!text.empty()) text += ' ';
    text += std::to_string(sector);
  }
  return text;
}

// The reverse of SectorsText. Reading stops at the first thing that is not a number or does not
// fit 64 bits and keeps what came before: "5 12 x7" gives 5 and 12. from_chars skips no blanks, so
// the loop has to step over them itself.
std::vector<uint64_t> SectorsOf(std::string_view text) {
  std::vector<uint64_t> sectors;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  while (at < end) {
    uint64_t sector = 0;
    auto [next, error] = std::from_chars(at, end, sector);
    if (error != std::errc()) break;
    sectors.push_back(sector);
    at = next;
    while (at < end && *at == ' ') ++at;
  }
  return sectors;
}

// These words are the ones the CHECK on files.content accepts; a word changed here alone makes the
// insert fail.
const char* ContentText(FileContent::State state) {
  switch (state) {
    case FileContent::State::kRead:
      return "read";
    case FileContent::State::kUnreadable:
      return "unreadable";
    case FileContent::State::kNotRead:
      break;
  }
  return "not read";
}

// An unknown word counts as not read, so it cannot claim a hash.
FileContent::State ContentState(const std::string& text) {
  if (text == "read") return FileContent::State::kRead;
  if (text == "unreadable") return FileContent::State::kUnreadable;
  return FileContent::State::kNotRead;
}

// `value` as a column's number, or NULL when it is not known.
template <typename T>
std::optional<int64_t> IfKnown(bool known, T value) {
  if (!known) return std::nullopt;
  return static_cast<int64_t>(value);
}

template <typename T>
std::optional<int64_t> Number(const std::optional<T>& value) {
  if (!value) return std::nullopt;
  return static_cast<int64_t>(*value);
}

// The view points into `text`, which has to live until the value is bound.
std::optional<std::string_view> TextOrNull(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// Runs `sql` (any number of statements); the result code.
int Execute(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// The one number the statement `sql` gives, or the failure in `rc`.
int64_t QueryNumber(sqlite3* db, const char* sql, int& rc) {
  SqliteStatement statement(db, sql);
  int64_t value = statement.Step() ? statement.Integer(0) : 0;
  // A failure and a missing row both give the value 0, so callers look at `rc` before they use the
  // number.
  rc = statement.rc();
  return value;
}

// FileOfRow reads these columns by index, so this list, the one below and the indexes there change
// together.
constexpr char kFileColumns[] =
    "disk, folder, name, size, dos_date, dos_time, attributes, content, "
    "sha256, unreadable_sectors";
// The same of the table named f.
constexpr char kTwinColumns[] =
    "f.disk, f.folder, f.name, f.size, f.dos_date, f.dos_time, f.attributes, "
    "f.content, f.sha256, f.unreadable_sectors";

// WriteDisk leaves size, date, time and attributes NULL together when the directory entry is not
// known, so the size alone answers for all four.
StoredFile FileOfRow(const SqliteStatement& row) {
  StoredFile stored;
  stored.disk = static_cast<int16_t>(row.Integer(0));
  FileFacts& file = stored.file;
  file.folder = row.Text(1);
  file.name = row.Text(2);
  file.directory_known = !row.IsNull(3);
  file.size = static_cast<uint64_t>(row.Integer(3));
  file.dos_date = static_cast<uint16_t>(row.Integer(4));
  file.dos_time = static_cast<uint16_t>(row.Integer(5));
  file.attributes = static_cast<uint8_t>(row.Integer(6));
  file.content.state = ContentState(row.Text(7));
  std::span<const uint8_t> sha = row.Blob(8);
  if (file.content.state == FileContent::State::kRead) {
    if (sha.size() == file.content.sha256.size()) {
      std::copy(sha.begin(), sha.end(), file.content.sha256.begin());
    } else {
      // Without a hash of full length the file falls back to not read, so that kRead comes with a
      // usable SHA-256.
      file.content.state = FileContent::State::kNotRead;
    }
  }
  file.content.unreadable_sectors = SectorsOf(row.Text(9));
  return stored;
}

}  // namespace

// OpenDatabase gives false for damage alone, so other failures do not lead to the file being
// renamed. If the second try fails as well, the store is returned closed and readable() is false.
std::unique_ptr<FactsStore> FactsStore::Open(const std::string& folder,
                                             Mode mode) {
  std::unique_ptr<FactsStore> store(new FactsStore(folder, mode));
  if (!store->OpenDatabase()) {
    store->SetAside();
    if (!store->OpenDatabase()) store->Close();
  }
  return store;
}

bool FactsStore::Present(const std::string& folder) {
  return access((folder + "/" + kFactsFile).c_str(), F_OK) == 0;
}

FactsStore::~FactsStore() { Close(); }

// SQLite takes a null connection here without harm, and resetting the members lets the destructor
// call this again. It is needed after a failed open too, since sqlite3_open_v2 usually leaves a
// handle that must be released.
void FactsStore::Close() {
  sqlite3_close_v2(db_);
  db_ = nullptr;
  writable_ = false;
}

void FactsStore::Failed(int rc, const char* doing) {
  if (IsDamage(rc)) {
    notices_.push_back(std::string(kFactsFile) +
                       " is damaged; its facts are unknown until a scan "
                       "finds it so and builds it afresh");
    return;
  }
  // The connection's text tells of its latest call; with the connection closed, only the general
  // text of the code is left.
  const std::string message =
      db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  notices_.push_back(std::string(kFactsFile) + ": " + doing + ": " + message);
}

// True does not mean that a database is open: where no file exists to read, the result is true and
// db_ stays null. In write mode a failure other than damage falls through to the read-only opening
// below.
bool FactsStore::OpenDatabase() {
  std::string path = PathOf(kFactsFile);
  int rc = SQLITE_OK;
  if (mode_ == Mode::kWrite) {
    rc = sqlite3_open_v2(
        path.c_str(), &db_,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | kOneThreadConnection,
        nullptr);
    if (rc == SQLITE_OK) {
      // A lock held by another connection is waited for up to two seconds before SQLite reports it
      // as busy.
      sqlite3_busy_timeout(db_, 2000);
      int64_t version = QueryNumber(db_, "PRAGMA user_version", rc);
      int64_t tables =
          rc == SQLITE_OK
              ? QueryNumber(db_, "SELECT count(*) FROM sqlite_schema", rc)
              : 0;
      // Version 0 without any table is a file just created or still empty. Version 0 with tables
      // is someone else's database, which gets no schema and fails the layout check below.
      if (rc == SQLITE_OK && version == 0 && tables == 0) {
        rc = Execute(db_, "PRAGMA journal_mode = WAL");
        if (rc == SQLITE_OK) rc = Execute(db_, kFactsSchema);
        version = kFactsLayoutVersion;
      }
      if (rc == SQLITE_OK && version != kFactsLayoutVersion) rc = SQLITE_NOTADB;
      if (rc == SQLITE_OK) {
        SqliteStatement wal(db_, "PRAGMA journal_mode = WAL");
        bool in_wal = wal.Step() && wal.Text(0) == "wal";
        rc = wal.rc();
        if (rc == SQLITE_OK && !in_wal) rc = SQLITE_READONLY;
      }
      // In WAL mode NORMAL does not sync at each commit: a power loss may drop the latest commits
      // but leaves the database consistent. MarkPending raises the level where that loss would
      // matter.
      if (rc == SQLITE_OK) rc = Execute(db_, "PRAGMA synchronous = NORMAL");
      // SQLite may open a write-protected file for reading even though READWRITE was asked, and
      // still report success.
      if (rc == SQLITE_OK && sqlite3_db_readonly(db_, "main") != 0) {
        rc = SQLITE_READONLY;
      }
      if (rc == SQLITE_OK) {
        writable_ = true;
        return true;
      }
    }
    if (IsDamage(rc)) {
      // Closed before returning, so that SetAside renames a file this store no longer holds open.
      Close();
      return false;
    }
    // A folder or file that refuses writes: the facts are read alone.
    Close();
  }
  if (access(path.c_str(), F_OK) != 0) return true;
  // Without a journal the database is read as a file that does not change,
  // which leaves no file behind and works in a read-only folder too; with
  // one, through the journal where the folder lets a reader's lock be made.
  std::vector<std::string> names;
  if (access((path + "-wal").c_str(), F_OK) == 0) {
    names.push_back("file:" + path + "?mode=ro");
  }
  // Tried last, because an immutable database is read without its -wal file, and commits that are
  // still only in the journal would not be seen.
  names.push_back("file:" + path + "?immutable=1");
  for (const std::string& name : names) {
    rc = sqlite3_open_v2(
        name.c_str(), &db_,
        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | kOneThreadConnection, nullptr);
    int64_t version = 0;
    if (rc == SQLITE_OK) version = QueryNumber(db_, "PRAGMA user_version", rc);
    if (rc == SQLITE_OK && version != kFactsLayoutVersion) rc = SQLITE_NOTADB;
    if (rc == SQLITE_OK) {
      // Read through a mapping of the file rather than a call a page.
      Execute(db_, "PRAGMA mmap_size = 4294967296");
      return true;
    }
    Close();
    // `rc` outlives the Close above. Damage ends the search; another failure goes on to the next
    // name, if there is one.
    if (IsDamage(rc)) return false;
  }
  return true;
}

// Call it with the connection closed. rename replaces a damaged file set aside earlier, so one is
// kept at most.
void FactsStore::SetAside() {
  std::string path = PathOf(kFactsFile);
  if (std::rename(path.c_str(), PathOf(kDamagedFactsFile).c_str()) != 0) {
    notices_.push_back(std::string(kFactsFile) +
                       " is damaged; its facts are unknown");
    // The damaged file is still in its place, so later openings must not try to write to it.
    mode_ = Mode::kRead;
    return;
  }
  // The journal and its shared index belong to the file just renamed; left here, they would be
  // taken for those of the new database of the same name.
  unlink((path + "-wal").c_str());
  unlink((path + "-shm").c_str());
  notices_.push_back(std::string(kFactsFile) + " is damaged: set aside as " +
                     kDamagedFactsFile + "; the next scans build it afresh");
}

// Changes are applied in the order they were queued, and each first deletes what is stored of its
// disk, so the last call for a number wins.
void FactsStore::PutDisk(int16_t number, DiskFacts facts,
                         std::string fingerprint, int64_t scanned_at) {
  changes_.push_back(Change{number, false, std::move(facts),
                            std::move(fingerprint), scanned_at});
}

void FactsStore::RemoveDisk(int16_t number) {
  changes_.push_back(Change{number, true, {}, {}, 0});
}

bool FactsStore::MarkPending(const std::vector<int16_t>& numbers) {
  if (numbers.empty() || db_ == nullptr) return true;
  if (!writable_) {
    notices_.push_back(std::string(kFactsFile) +
                       " cannot be written: the facts of the disks this run "
                       "replaces could not be marked out of date");
    return false;
  }
  // Synced before the catalogue's replacement, which is synced too: a
  // power loss cannot keep the new records and lose the marks.
  int rc = Execute(db_, "PRAGMA synchronous = FULL");
  if (rc == SQLITE_OK) {
    // ?2 is the mark. The condition passes over disks that already carry it, so a second call does
    // not put "pending " before a fingerprint twice, and UnmarkPending has one mark to take off.
    rc = UpdateEach(
        "UPDATE disks SET records_fingerprint = ?2 || records_fingerprint "
        "WHERE number = ?1 AND substr(records_fingerprint, 1, length(?2)) "
        "<> ?2",
        numbers);
  }
  // The level is put back even when the update failed; the update's own failure is the one kept in
  // `rc`.
  const int normal = Execute(db_, "PRAGMA synchronous = NORMAL");
  if (rc == SQLITE_OK) rc = normal;
  if (rc == SQLITE_OK) return true;
  if (IsDamage(rc)) {
    // Set aside, the database holds no facts to mark.
    Close();
    SetAside();
    OpenDatabase();
    return true;
  }
  Failed(rc,
         "the facts of the disks this run replaces could not be marked "
         "out of date");
  return false;
}

// substr counts from 1 and the mark has 8 characters, so the text from character 9 on is the old
// fingerprint. Disks without the mark are left alone. If a power loss undoes this commit, the
// marks remain and the facts are merely not taken.
void FactsStore::UnmarkPending(const std::vector<int16_t>& numbers) {
  if (numbers.empty() || !writable_) return;
  const int rc = UpdateEach(
      "UPDATE disks SET records_fingerprint = substr(records_fingerprint, "
      "length(?2) + 1) WHERE number = ?1 AND "
      "substr(records_fingerprint, 1, length(?2)) = ?2",
      numbers);
  if (rc != SQLITE_OK) Failed(rc, "taking the marks of this run back");
}

int FactsStore::UpdateEach(const char* sql,
                           const std::vector<int16_t>& numbers) {
  // IMMEDIATE takes the write lock at the start, so a busy database shows here, before any row is
  // changed. Nothing has been opened then that would need a rollback.
  int rc = Execute(db_, "BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return rc;
  SqliteStatement update(db_, sql);
  for (const int16_t number : numbers) {
    update.Bind(1, int64_t{number});
    update.Bind(2, std::string_view(kPendingMark));
    update.Run();
  }
  rc = update.rc();
  if (rc == SQLITE_OK) rc = Execute(db_, "COMMIT");
  // A COMMIT that fails as busy leaves its transaction open, and the next BEGIN would fail if it
  // were not rolled back.
  if (rc != SQLITE_OK) Execute(db_, "ROLLBACK");
  return rc;
}

// The queue is emptied whatever the outcome: changes that could not be written are not tried again
// by a later Commit.
void FactsStore::Commit() {
  if (changes_.empty()) return;
  if (!writable_) {
    notices_.push_back(
        std::string(kFactsFile) +
        " cannot be written: the facts of this run are not kept");
    changes_.clear();
    return;
  }
  int rc = WriteChanges();
  if (IsDamage(rc)) {
    Close();
    SetAside();
    // WriteChanges leaves the queue as it was, so the same changes can be written again to the new
    // database.
    if (OpenDatabase() && writable_) rc = WriteChanges();
  }
  // Damage is passed over here because SetAside has already given its notice.
  if (rc != SQLITE_OK && !IsDamage(rc)) {
    Failed(rc, "the facts of this run are not kept");
  }
  changes_.clear();
}

// The statements that write the facts of disks, prepared once a commit.
struct FactsStore::DiskStatements {
  // The inserts name no columns, so their 21 and 11 values must follow the column order of
  // kFactsSchema.
  explicit DiskStatements(sqlite3* db)
      : remove_files(db, "DELETE FROM files WHERE disk = ?"),
        remove_disk(db, "DELETE FROM disks WHERE number = ?"),
        insert_disk(db,
                    "INSERT INTO disks VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        insert_file(db,
                    "INSERT INTO files VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                    "?)") {}

  SqliteStatement remove_files;
  SqliteStatement remove_disk;
  SqliteStatement insert_disk;
  SqliteStatement insert_file;
};

// One transaction holds all the changes, so a failure at any disk leaves the stored facts as they
// were before. The inner block ends the prepared statements before COMMIT or ROLLBACK runs.
int FactsStore::WriteChanges() {
  int rc = Execute(db_, "BEGIN IMMEDIATE");
  if (rc == SQLITE_OK) {
    DiskStatements statements(db_);
    for (const Change& change : changes_) {
      if (rc != SQLITE_OK) break;
      rc = WriteDisk(statements, change);
    }
  }
  if (rc == SQLITE_OK) rc = Execute(db_, "COMMIT");
  if (rc != SQLITE_OK) Execute(db_, "ROLLBACK");
  return rc;
}

// Replaces a disk by deleting and inserting it. The files have a DELETE of their own, because
// SQLite leaves ON DELETE CASCADE idle unless foreign_keys is switched on. A removal ends after
// the deletes.
int FactsStore::WriteDisk(DiskStatements& statements, const Change& change) {
  for (SqliteStatement* remove :
       {&statements.remove_files, &statements.remove_disk}) {
    remove->Bind(1, int64_t{change.number});
    remove->Run();
    if (remove->rc() != SQLITE_OK) return remove->rc();
  }
  if (change.remove) return SQLITE_OK;
  const DiskFacts& facts = change.facts;
  // The empty volume lets the lines below read its members without a test each, while `known`
  // turns its default numbers into NULL, so that an unknown volume is not stored as zeros.
  const VolumeFacts none;
  const VolumeFacts& volume = facts.volume ? *facts.volume : none;
  bool known = facts.volume.has_value();
  SqliteStatement& disk = statements.insert_disk;
  disk.Bind(1, int64_t{change.number});
  disk.Bind(2, TextOrNull(volume.label));
  disk.Bind(3, Number(volume.serial));
  disk.Bind(4, TextOrNull(volume.oem_name));
  disk.Bind(5, IfKnown(known, volume.media_byte));
  disk.Bind(6, TextOrNull(volume.fat_type));
  disk.Bind(7, IfKnown(known, volume.bytes_per_sector));
  disk.Bind(8, IfKnown(known, volume.sectors_per_cluster));
  disk.Bind(9, IfKnown(known, volume.sectors_per_track));
  disk.Bind(10, IfKnown(known, volume.heads));
  disk.Bind(11, IfKnown(known, volume.total_sectors));
  disk.Bind(12, IfKnown(known, volume.free_bytes));
  disk.Bind(13, facts.form);
  disk.Bind(14, facts.source);
  // A size of 0 stands for no known image size and is stored as NULL.
  disk.Bind(15, IfKnown(facts.image_size != 0, facts.image_size));
  if (facts.image_sha256) {
    disk.Bind(16, std::span<const uint8_t>(*facts.image_sha256));
  } else {
    disk.BindNull(16);
  }
  disk.Bind(17, int64_t{facts.contents_read});
  // Kept beside the list for queries; ForEachDisk skips this count and reads the sectors from the
  // text in the next column.
  disk.Bind(18, static_cast<int64_t>(facts.unreadable_sectors.size()));
  disk.Bind(19, SectorsText(facts.unreadable_sectors));
  disk.Bind(20, change.scanned_at);
  disk.Bind(21, change.fingerprint);
  disk.Run();
  if (disk.rc() != SQLITE_OK) return disk.rc();
  SqliteStatement& file = statements.insert_file;
  int64_t position = 0;
  for (const FileFacts& each : facts.files) {
    file.Bind(1, int64_t{change.number});
    // Positions start at 1 and follow the order of facts.files, which is the order ForEachFile
    // gives back.
    file.Bind(2, ++position);
    // Folder, name and hash belong to the change and ContentText returns literals, so they outlive
    // the Run below. The sector text is a temporary, which is why it goes through Bind instead.
    file.BindLasting(3, each.folder);
    file.BindLasting(4, each.name);
    const bool directory = each.directory_known;
    file.Bind(5, IfKnown(directory, each.size));
    file.Bind(6, IfKnown(directory, each.dos_date));
    file.Bind(7, IfKnown(directory, each.dos_time));
    file.Bind(8, IfKnown(directory, each.attributes));
    file.BindLasting(9, ContentText(each.content.state));
    // Only a file that was read gets a hash, so files_by_content and FilesSharingContent do not
    // see the others.
    if (each.content.state == FileContent::State::kRead) {
      file.BindLasting(10, std::span<const uint8_t>(each.content.sha256));
    } else {
      file.BindNull(10);
    }
    if (each.content.state == FileContent::State::kUnreadable) {
      file.Bind(11, SectorsText(each.content.unreadable_sectors));
    } else {
      file.BindNull(11);
    }
    file.Run();
    if (file.rc() != SQLITE_OK) return file.rc();
  }
  return SQLITE_OK;
}

std::vector<StoredDisk> FactsStore::Disks() {
  std::vector<StoredDisk> disks;
  const size_t notices = notices_.size();
  ForEachDisk(DiskFields::kAll,
              [&](const StoredDisk& disk) { disks.push_back(disk); });
  // ForEachDisk tells a failure only by a notice, so a grown list means the rows broke off; the
  // part gathered is dropped rather than passed for the whole.
  if (notices_.size() != notices) disks.clear();
  return disks;
}

void FactsStore::ForEachDisk(
    DiskFields fields, const std::function<void(const StoredDisk&)>& take) {
  if (db_ == nullptr) return;
  const bool all = fields == DiskFields::kAll;
  // With `*` the indexes below are the column order of kFactsSchema; the shorter list has an order
  // of its own, read in the first branch.
  SqliteStatement row(
      db_, all ? "SELECT * FROM disks ORDER BY number"
               : "SELECT number, label, fat_type IS NOT NULL, form, source, "
                 "scanned_at, records_fingerprint FROM disks ORDER BY number");
  // One object serves all the rows, so each branch must set or clear whatever the row before may
  // have left in it.
  StoredDisk disk;
  while (row.Step()) {
    disk.number = static_cast<int16_t>(row.Integer(0));
    DiskFacts& facts = disk.facts;
    if (!all) {
      // Column 2 here is the test on fat_type, the same sign of a known volume that the full
      // reading uses. emplace starts a new VolumeFacts, so nothing of the previous disk's volume
      // remains.
      if (row.Integer(2) != 0) {
        facts.volume.emplace().label = row.TextView(1);
      } else {
        facts.volume.reset();
      }
      facts.form = row.TextView(3);
      facts.source = row.TextView(4);
      disk.scanned_at = row.Integer(5);
      disk.fingerprint = row.TextView(6);
      take(disk);
      continue;
    }
    // Cleared whole, because the volume and the image hash are set only under conditions and would
    // otherwise carry over from the disk before.
    facts = DiskFacts{};
    if (!row.IsNull(5)) {
      VolumeFacts volume;
      volume.label = row.Text(1);
      if (!row.IsNull(2)) volume.serial = static_cast<uint32_t>(row.Integer(2));
      volume.oem_name = row.Text(3);
      volume.media_byte = static_cast<uint8_t>(row.Integer(4));
      volume.fat_type = row.Text(5);
      volume.bytes_per_sector = static_cast<uint32_t>(row.Integer(6));
      volume.sectors_per_cluster = static_cast<uint32_t>(row.Integer(7));
      volume.sectors_per_track = static_cast<uint32_t>(row.Integer(8));
      volume.heads = static_cast<uint32_t>(row.Integer(9));
      volume.total_sectors = static_cast<uint64_t>(row.Integer(10));
      volume.free_bytes = static_cast<uint64_t>(row.Integer(11));
      facts.volume = volume;
    }
    facts.form = row.Text(12);
    facts.source = row.Text(13);
    facts.image_size = static_cast<uint64_t>(row.Integer(14));
    std::span<const uint8_t> sha = row.Blob(15);
    // A missing hash or one of another length leaves image_sha256 empty.
    if (sha.size() == Sha256Digest{}.size()) {
      facts.image_sha256.emplace();
      std::copy(sha.begin(), sha.end(), facts.image_sha256->begin());
    }
    facts.contents_read = row.Integer(16) != 0;
    facts.unreadable_sectors = SectorsOf(row.Text(18));
    disk.scanned_at = row.Integer(19);
    disk.fingerprint = row.Text(20);
    take(disk);
  }
  if (row.rc() != SQLITE_OK) Failed(row.rc(), "reading the disks");
}

// The order is that of the primary key, by which the table itself is laid out. Files given before
// a failure stay given; the notice is the only sign that the rest did not come.
void FactsStore::ForEachFile(
    const std::function<void(const StoredFile&)>& take) {
  if (db_ == nullptr) return;
  SqliteStatement row(db_, std::string("SELECT ") + kFileColumns +
                               " FROM files ORDER BY disk, position");
  while (row.Step()) take(FileOfRow(row));
  if (row.rc() != SQLITE_OK) Failed(row.rc(), "reading the files");
}

// Three files with one hash and a size of 512 form a group of three and all come back; a file
// alone in its group does not. A NULL size equals nothing in the join, so files of unknown size
// drop out.
std::vector<StoredFile> FactsStore::FilesSharingContent() {
  std::vector<StoredFile> files;
  if (db_ == nullptr) return files;
  // The groups found in the order of the index, then their files.
  SqliteStatement row(
      db_, std::string("SELECT ") + kTwinColumns +
               " FROM (SELECT sha256, size FROM files WHERE sha256 IS NOT NULL"
               " GROUP BY sha256, size HAVING count(*) > 1) AS twins JOIN "
               "files AS f ON f.sha256 = twins.sha256 AND f.size = twins.size"
               " ORDER BY f.size, f.sha256, f.disk, f.position");
  while (row.Step()) files.push_back(FileOfRow(row));
  if (row.rc() != SQLITE_OK) {
    Failed(row.rc(), "reading the files");
    // Part of a group could look like a file without a twin, so a failure gives no files at all.
    files.clear();
  }
  return files;
}

}  // namespace vorplex
