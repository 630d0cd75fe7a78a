/*
 * Exercises a SQLite database of facts about disks and their files. PutDisk and RemoveDisk gather
 * changes, Commit makes them visible to other stores, and Disks and ForEachFile read them back.
 * The facts come from FAT images among the fixtures or are built by hand, and the store tests work
 * in temporary folders. Trouble with the database file is told through notices() while the store
 * stays usable as an object. The last two tests cover the fingerprint of a disk's names and the
 * handing out of stored files to records.
 */
#include "facts/facts_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "facts/checked_facts.h"
#include "facts/records_fingerprint.h"
#include "platform/drives/fat_reader.h"
#include "platform/drives/image_source.h"
#include "platform/drives/sha256.h"
#include "support/fixture_files.h"
#include "support/test_program.h"

namespace vorplex {
namespace {

using testing::Fixture;
using testing::TempFolder;

DiskFacts FactsOf(const std::string& fixture, bool contents = true) {
  std::ifstream in(Fixture(fixture), std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  MemoryImageSource image(bytes);
  DiskFacts facts = ReadFatDisk(image, contents);
  // ReadFatDisk is given only the image's bytes, so the form, the source name, the size and the
  // hash are filled in here. With contents false the files come without their contents read.
  facts.form = "raw";
  facts.source = fixture;
  facts.image_size = bytes.size();
  Sha256 hash;
  hash.Update(bytes);
  facts.image_sha256 = hash.Finish();
  return facts;
}

std::vector<StoredFile> AllFiles(FactsStore& store) {
  std::vector<StoredFile> files;
  store.ForEachFile([&](const StoredFile& file) { files.push_back(file); });
  return files;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// What a disk's facts hold comes back from the database as it went in.
TEST(FactsStore, KeepsEveryFactOfADisk) {
  TempFolder folder;
  DiskFacts facts = FactsOf("filler_data.img");
  {
    // The inner block destroys the writer before the reader opens, so what is read below comes
    // from the database and not from anything the writer still held.
    auto store = FactsStore::Open(folder.path(), FactsStore::Mode::kWrite);
    ASSERT_TRUE(store->writable());
    store->PutDisk(7, facts, "fingerprint", 1767225600);
    store->Commit();
    EXPECT_TRUE(store->notices().empty());
  }
  auto store = FactsStore::Open(folder.path(), FactsStore::Mode::kRead);
  ASSERT_TRUE(store->readable());
  std::vector<StoredDisk> disks = store->Disks();
  ASSERT_EQ(disks.size(), 1u);
  const StoredDisk& disk = disks[0];
  EXPECT_EQ(disk.number, 7);
  EXPECT_EQ(disk.fingerprint, "fingerprint");
  EXPECT_EQ(disk.scanned_at, 1767225600);
  EXPECT_EQ(disk.facts.form, "raw");
  EXPECT_EQ(disk.facts.source, "filler_data.img");
  EXPECT_EQ(disk.facts.image_size, facts.image_size);
  EXPECT_EQ(disk.facts.image_sha256, facts.image_sha256);
  EXPECT_TRUE(disk.facts.contents_read);
  // Compared with a literal and not with facts, so the test also shows that the fixture has an
  // unreadable sector; two empty lists would prove nothing.
  EXPECT_EQ(disk.facts.unreadable_sectors, std::vector<uint64_t>{16});
  ASSERT_TRUE(disk.facts.volume.has_value());
  const VolumeFacts& want = *facts.volume;
  const VolumeFacts& got = *disk.facts.volume;
  EXPECT_EQ(got.label, want.label);
  EXPECT_EQ(got.serial, want.serial);
  EXPECT_EQ(got.oem_name, want.oem_name);
  EXPECT_EQ(got.media_byte, want.media_byte);
  EXPECT_EQ(got.fat_type, want.fat_type);
  EXPECT_EQ(got.bytes_per_sector, want.bytes_per_sector);
  EXPECT_EQ(got.sectors_per_cluster, want.sectors_per_cluster);
  EXPECT_EQ(got.sectors_per_track, want.sectors_per_track);
  EXPECT_EQ(got.heads, want.heads);
  EXPECT_EQ(got.total_sectors, want.total_sectors);
  EXPECT_EQ(got.free_bytes, want.free_bytes);

  std::vector<StoredFile> files = AllFiles(*store);
  // Ends the test on a different count, because the loop uses the same index for the stored and
  // the original files.
  ASSERT_EQ(files.size(), facts.files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    const FileFacts& stored = files[i].file;
    const FileFacts& original = facts.files[i];
    SCOPED_TRACE(original.name);
    EXPECT_EQ(files[i].disk, 7);
    EXPECT_EQ(stored.folder, original.folder);
    EXPECT_EQ(stored.name, original.name);
    EXPECT_EQ(stored.size, original.size);
    EXPECT_EQ(stored.dos_date, original.dos_date);
    EXPECT_EQ(stored.dos_time, original.dos_time);
    EXPECT_EQ(stored.attributes, original.attributes);
    EXPECT_EQ(stored.content.state, original.content.state);
    EXPECT_EQ(stored.content.sha256, original.content.sha256);
    EXPECT_EQ(stored.content.unreadable_sectors,
              original.content.unreadable_sectors);
  }
}

// A disk known by its names alone keeps no volume, and a folder no image.
TEST(FactsStore, UnknownFactsStayUnknown) {
  TempFolder folder;
  // Sets only the form, the source and one file name. The volume and the image hash are optionals
  // left empty, and they must come back empty, not as zeros that would pass for facts.
  DiskFacts names_only;
  names_only.form = "gzip";
  names_only.source = "disk.imd";
  names_only.files.push_back(FileNamed("GAME.EXE"));
  auto store = FactsStore::Open(folder.path(), FactsStore::Mode::kWrite);
  store->PutDisk(1, names_only, "f", 0);
  store->Commit();
  std::vector<StoredDisk> disks = store->Disks();
  ASSERT_EQ(disks.size(), 1u);
  EXPECT_FALSE(disks[0].facts.volume.has_value());
  EXPECT_FALSE(disks[0].facts.image_sha256.has_value());
  EXPECT_FALSE(disks[0].facts.contents_read);
  std::vector<StoredFile> files = AllFiles(*store);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_FALSE(files[0].file.directory_known);
  EXPECT_EQ(files[0].file.content.state, FileContent::State::kNotRead);
  // Facts read from a directory keep it known, a size of 0 included.
  store->PutDisk(2, FactsOf("facts.img"), "g", 0);
  store->Commit();
  for (const StoredFile& file : AllFiles(*store)) {
    if (file.disk == 2) {
      EXPECT_TRUE(file.file.directory_known) << file.file.name;
    }
  }
}

// A re-scan replaces a disk's facts, a removal drops them, and nothing is
// written before the commit.
TEST(FactsStore, ReplacesAndDropsADiskAtTheCommit) {
  TempFolder folder;
  auto store = FactsStore::Open(folder.path(), FactsStore::Mode::kWrite);
  store->PutDisk(1, FactsOf("facts.img"), "a", 1);
  store->PutDisk(2, FactsOf("facts_twin.img"), "b", 1);
  store->Commit();
  // Both changes are still pending when a second store opens the same folder; it must see two
  // disks and fingerprint a. After the commit, disk 1 has the twin's files and disk 2 is gone.
  store->PutDisk(1, FactsOf("facts_twin.img"), "c", 2);
  store->RemoveDisk(2);
  {
    auto other = FactsStore::Open(folder.path(), FactsStore::Mode::kRead);
    std::vector<StoredDisk> before = other->Disks();
    ASSERT_EQ(before.size(), 2u) << "written before the commit";
    EXPECT_EQ(before[0].fingerprint, "a") << "written before the commit";
  }
  store->Commit();
  std::vector<StoredDisk> disks = store->Disks();
  ASSERT_EQ(disks.size(), 1u);
  EXPECT_EQ(disks[0].number, 1);
  EXPECT_EQ(disks[0].fingerprint, "c");
  std::vector<std::string> names;
  for (const StoredFile& file : AllFiles(*store)) {
    names.push_back(file.file.name);
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"COPY.TXT", "PLAY.EXE", "OWN.TXT"}));
}

// Contents shared by files on two disks, under other names and folders.
TEST(FactsStore, FindsFilesSharingTheirContent) {
  TempFolder folder;
  auto store = FactsStore::Open(folder.path(), FactsStore::Mode::kWrite);
  store->PutDisk(1, FactsOf("facts.img"), "a", 1);
  store->PutDisk(2, FactsOf("facts_twin.img"), "b", 1);
  store->PutDisk(3, FactsOf("facts.img", false), "c", 1);  // not read
  store->Commit();
  // Written as disk:folder/name; a file in the root has an empty folder, as in 1:/README.TXT. Disk
  // 3 holds the same image as disk 1, but without contents read it has nothing to compare and
  // gives no entry. OWN.TXT on disk 2 shares its content with no file and is left out too.
  std::vector<std::string> found;
  for (const StoredFile& file : store->FilesSharingContent()) {
    found.push_back(std::to_string(file.disk) + ":" + file.file.folder + "/" +
                    file.file.name);
  }
  // README.TXT (100 bytes) and its copies, then GAME.EXE (2048 bytes).
  EXPECT_EQ(found, (std::vector<std::string>{"1:/README.TXT", "1:DOCS/NOTE.TXT",
                                             "2:/COPY.TXT", "1:GAMES/GAME.EXE",
                                             "2:/PLAY.EXE"}));
}

// A file that is not a database, or of another layout, is set aside with a
// notice and a fresh database takes its place.
TEST(FactsStore, SetsADamagedDatabaseAside) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string other_layout;
  {
    TempFolder made;
    sqlite3* db = nullptr;
    sqlite3_open(made.PathOf("x").c_str(), &db);
    // A real SQLite database whose user_version, a number SQLite leaves to the application, is not
    // one the store accepts.
    sqlite3_exec(db, "CREATE TABLE t (a); PRAGMA user_version = 9;", nullptr,
                 nullptr, nullptr);
    // Closed before the file is read, so that everything written is in it.
    sqlite3_close(db);
    std::ifstream in(made.PathOf("x"), std::ios::binary);
    other_layout.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The length of 16 in the second row takes in the zero byte that ends SQLite's header text.
  // Those bytes look like a database at first, and the damage follows straight after.
  const Case cases[] = {
      {"text", std::string(3000, 'x')},
      {"a database header and nothing else",
       std::string("SQLite format 3\0", 16) + std::string(4000, '\xff')},
      {"another layout", other_layout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (FactsStore::Mode mode :
         {FactsStore::Mode::kWrite, FactsStore::Mode::kRead}) {
      // A new folder for each mode, since setting the file aside moves it and would leave the
      // second mode nothing to find.
      TempFolder folder;
      WriteBytes(folder.PathOf(kFactsFile), c.bytes);
      auto store = FactsStore::Open(folder.path(), mode);
      ASSERT_EQ(store->notices().size(), 1u);
      EXPECT_NE(store->notices()[0].find("set aside"), std::string::npos);
      EXPECT_TRUE(Exists(folder.PathOf(kDamagedFactsFile)));
      EXPECT_TRUE(store->Disks().empty());
      if (mode == FactsStore::Mode::kWrite) {
        store->PutDisk(1, FactsOf("facts.img"), "a", 1);
        store->Commit();
        EXPECT_EQ(store->Disks().size(), 1u);
      } else {
        // A reader sets the file aside too but creates nothing in its place, so no database is
        // left to read.
        EXPECT_FALSE(store->readable());
        EXPECT_FALSE(Exists(folder.PathOf(kFactsFile)));
      }
    }
  }
}

// Damage inside a database whose first page is whole: a reader tells it and
// knows nothing, the next writer sets it aside and writes afresh.
TEST(FactsStore, DamageFoundLaterIsToldAndSetAsideByTheNextWrite) {
  TempFolder folder;
  {
    auto store = FactsStore::Open(folder.path(), FactsStore::Mode::kWrite);
    store->PutDisk(1, FactsOf("facts.img"), "a", 1);
    store->PutDisk(2, FactsOf("facts_twin.img"), "b", 1);
    store->Commit();
  }
  // The writer is gone by now. SQLite folds its write-ahead log into the database file when the
  // last connection closes, so these bytes hold the committed tables.
  std::string bytes;
  {
    std::ifstream in(folder.PathOf(kFactsFile), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // SQLite's default page is 4,096 bytes. Overwriting from there on spares the header and the
  // first page, so the damage can go unnoticed until the tables are read; more than 8,192 bytes
  // means at least one whole page is lost.
  ASSERT_GT(bytes.size(), 8192u);
  for (size_t at = 4096; at < bytes.size(); ++at) bytes[at] = '\x5a';
  WriteBytes(folder.PathOf(kFactsFile), bytes);

  auto reader = FactsStore::Open(folder.path(), FactsStore::Mode::kRead);
  std::vector<StoredDisk> disks = reader->Disks();
  EXPECT_TRUE(disks.empty());
  ASSERT_FALSE(reader->notices().empty());
  EXPECT_NE(reader->notices().back().find("damaged"), std::string::npos);

  auto writer = FactsStore::Open(folder.path(), FactsStore::Mode::kWrite);
  writer->PutDisk(3, FactsOf("facts.img"), "c", 1);
  // By the end of the commit the damaged file has been moved away and a new one written. Disks 1
  // and 2 are not carried over; only disk 3 is known afterwards.
  writer->Commit();
  ASSERT_FALSE(writer->notices().empty());
  EXPECT_NE(writer->notices().back().find("set aside"), std::string::npos);
  EXPECT_TRUE(Exists(folder.PathOf(kDamagedFactsFile)));
  disks = writer->Disks();
  ASSERT_EQ(disks.size(), 1u);
  EXPECT_EQ(disks[0].number, 3);
}

// Opened to read, the store neither creates the database nor changes it.
TEST(FactsStore, AReaderWritesNothing) {
  TempFolder folder;
  {
    // With no database in the folder Open still returns a store; it is not readable and lists no
    // disks.
    auto reader = FactsStore::Open(folder.path(), FactsStore::Mode::kRead);
    EXPECT_FALSE(reader->readable());
    EXPECT_TRUE(reader->Disks().empty());
  }
  EXPECT_FALSE(Exists(folder.PathOf(kFactsFile)));
  {
    auto writer = FactsStore::Open(folder.path(), FactsStore::Mode::kWrite);
    writer->PutDisk(1, FactsOf("facts.img"), "a", 1);
    writer->Commit();
  }
  auto reader = FactsStore::Open(folder.path(), FactsStore::Mode::kRead);
  EXPECT_FALSE(reader->writable());
  // The two calls on a reader give one notice between them and no change. The disks are counted
  // through another store, so the answer comes from the database.
  reader->RemoveDisk(1);
  reader->Commit();
  ASSERT_EQ(reader->notices().size(), 1u);
  EXPECT_EQ(
      FactsStore::Open(folder.path(), FactsStore::Mode::kRead)->Disks().size(),
      1u);
}

TEST(FactsStore, WritesInWalMode) {
  TempFolder folder;
  auto store = FactsStore::Open(folder.path(), FactsStore::Mode::kWrite);
  store->PutDisk(1, FactsOf("facts.img"), "a", 1);
  store->Commit();
  // WAL mode is recorded in the database file, so a separate plain connection can ask for it while
  // the store is still open.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(folder.PathOf(kFactsFile).c_str(), &db), SQLITE_OK);
  std::string mode;
  sqlite3_exec(
      db, "PRAGMA journal_mode",
      [](void* out, int, char** values, char**) {
        *static_cast<std::string*>(out) = values[0];
        return 0;
      },
      &mode, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(mode, "wal");
}

// The fingerprint of a disk's records: the sort's order does not change it,
// another name does.
TEST(RecordsFingerprint, FollowsTheNamesNotTheirOrder) {
  RecordsFingerprints fingerprints;
  // Names go in as twelve-character fields with trailing blanks, while FingerprintOfNames gets
  // them without; the equal results below show that the padding does not count.
  fingerprints.Add(1, "B.TXT       ");
  fingerprints.Add(2, "OTHER.TXT   ");
  fingerprints.Add(1, "A.TXT       ");
  fingerprints.Add(-32768, "LOW.TXT     ");
  // Bytes above 127 sort after the letters, however the names are given.
  fingerprints.Add(3,
                   "\x81"
                   "BC.TXT     ");
  fingerprints.Add(3, "ABC.TXT     ");
  std::map<int16_t, std::string> found;
  std::map<int16_t, int64_t> records;
  int16_t last = std::numeric_limits<int16_t>::min();
  for (const RecordsFingerprints::Disk& disk :
       std::move(fingerprints).Finish()) {
    // The first disk is let through by the empty map: its number, -32768, is also the starting
    // value of last and would fail the comparison.
    EXPECT_TRUE(found.empty() || disk.number > last) << "out of order";
    last = disk.number;
    found[disk.number] = HexText(disk.fingerprint);
    records[disk.number] = disk.records;
    EXPECT_TRUE(disk.Matches(found[disk.number]));
    // A stored fingerprint with the pending mark in front must not match, even though the rest of
    // it is equal.
    EXPECT_FALSE(disk.Matches(kPendingMark + found[disk.number]));
  }
  ASSERT_EQ(found.size(), 4u);
  // The literal is split after \x81 because B and C are hex digits and would otherwise be read as
  // part of the escape.
  EXPECT_EQ(found[3], FingerprintOfNames({"\x81"
                                          "BC.TXT",
                                          "ABC.TXT"}));
  EXPECT_EQ(records[1], 2);
  EXPECT_EQ(records[2], 1);
  EXPECT_EQ(found[-32768], FingerprintOfNames({"LOW.TXT"}));
  EXPECT_EQ(found[1], FingerprintOfNames({"A.TXT", "B.TXT"}));
  EXPECT_EQ(found[1], FingerprintOfNames({"B.TXT", "A.TXT"}));
  EXPECT_NE(found[1], FingerprintOfNames({"A.TXT", "C.TXT"}));
  EXPECT_NE(found[1], FingerprintOfNames({"A.TXT"}));
  EXPECT_NE(found[1], found[2]);
}

// Each record gets the next file of its disk and name, in the disk's order,
// once; hidden and system files, and the disks whose facts do not hold,
// give none.
TEST(RecordFacts, GivesEachFileOnceToTheRecordsOfItsDiskAndName) {
  TempFolder folder;
  auto store = FactsStore::Open(folder.path(), FactsStore::Mode::kWrite);
  const auto file = [](const char* name, const char* folder_name,
                       uint8_t attributes = 0) {
    FileFacts facts;
    facts.name = name;
    facts.folder = folder_name;
    facts.attributes = attributes;
    return facts;
  };
  DiskFacts seven;
  seven.files = {file("ZED.TXT", ""),
                 file("SAME.TXT", "A"),
                 file("HIDDEN.SYS", "", kAttributeHidden),
                 file("SAME.TXT", "B"),
                 file("ABCDEFGH.TXT", ""),
                 file("IO.SYS", "", kAttributeSystem)};
  DiskFacts eight;
  eight.files = {file("SAME.TXT", "C")};
  DiskFacts nine = eight;
  store->PutDisk(7, seven, "", 0);
  store->PutDisk(-8, eight, "", 0);
  store->PutDisk(9, nine, "", 0);
  store->Commit();
  // Facts hold only for the disks listed here. Disk 9 is stored with the same file as disk -8 but
  // left out, so its record gets none.
  CheckedFacts checked;
  checked.disks[7] = {};
  checked.disks[-8] = {};
  RecordFacts facts(*store, checked);
  struct Ask {
    int16_t disk;
    const char* name;
    const char* folder;  // null: none given
  };
  // The order of the rows matters, since a file once given is used up. On disk 7 SAME.TXT gives
  // folder A, then B, then none, and the calls in between for other disks and names do not disturb
  // this. ZED.TX checks that a name which is only the start of another finds nothing, and disk 6
  // was never stored.
  for (const Ask& ask : std::vector<Ask>{{7, "SAME.TXT", "A"},
                                         {-8, "SAME.TXT", "C"},
                                         {7, "ABCDEFGH.TXT", ""},
                                         {7, "SAME.TXT", "B"},
                                         {7, "SAME.TXT", nullptr},
                                         {-8, "SAME.TXT", nullptr},
                                         {9, "SAME.TXT", nullptr},
                                         {7, "HIDDEN.SYS", nullptr},
                                         {7, "IO.SYS", nullptr},
                                         {7, "ZED.TX", nullptr},
                                         {7, "ZED.TXT", ""},
                                         {7, "", nullptr},
                                         {6, "ZED.TXT", nullptr}}) {
    SCOPED_TRACE(std::to_string(ask.disk) + " " + ask.name);
    const FileFacts* given = facts.Next(ask.disk, ask.name);
    if (ask.folder == nullptr) {
      EXPECT_EQ(given, nullptr);
    } else {
      ASSERT_NE(given, nullptr);
      EXPECT_EQ(given->name, ask.name);
      EXPECT_EQ(given->folder, ask.folder);
    }
  }
}

}  // namespace
}  // namespace vorplex
