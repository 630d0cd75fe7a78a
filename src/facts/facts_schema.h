// The tables of VORPLEX.SQLITE, as the manual page documents them.
#pragma once

namespace vorplex {

// The layout's number, kept as the database's user_version.
inline constexpr int kFactsLayoutVersion = 1;

// An SQL script run whole on an empty database. A row of files belongs to a disk and is keyed by
// its position there; the partial index holds the rows that have a hash, for finding equal
// contents. The column order is part of the contract, since rows are inserted without column names
// and read by index. The view unpacks DOS dates: 2663 gives 1985-03-07 and a time of 25541 gives
// 12:30:10. The version comes last, so it is set once the statements before it have run, and must
// equal kFactsLayoutVersion.
inline constexpr char kFactsSchema[] = R"sql(
CREATE TABLE disks (
  number INTEGER PRIMARY KEY,
  label TEXT,
  serial INTEGER,
  oem_name TEXT,
  media_byte INTEGER,
  fat_type TEXT,
  bytes_per_sector INTEGER,
  sectors_per_cluster INTEGER,
  sectors_per_track INTEGER,
  heads INTEGER,
  total_sectors INTEGER,
  free_bytes INTEGER,
  form TEXT NOT NULL,
  source TEXT NOT NULL,
  image_size INTEGER,
  image_sha256 BLOB,
  contents_read INTEGER NOT NULL,
  unreadable_count INTEGER NOT NULL,
  unreadable_sectors TEXT NOT NULL,
  scanned_at INTEGER NOT NULL,
  records_fingerprint TEXT NOT NULL
);
CREATE TABLE files (
  disk INTEGER NOT NULL REFERENCES disks (number) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  folder TEXT NOT NULL,
  name TEXT NOT NULL,
  size INTEGER,
  dos_date INTEGER,
  dos_time INTEGER,
  attributes INTEGER,
  content TEXT NOT NULL
    CHECK (content = 'read' OR content = 'unreadable' OR content = 'not read'),
  sha256 BLOB,
  unreadable_sectors TEXT,
  PRIMARY KEY (disk, position)
) WITHOUT ROWID;
CREATE INDEX files_by_content ON files (sha256, size)
  WHERE sha256 IS NOT NULL;
CREATE VIEW file_list AS
  SELECT disk, folder, name, size,
         CASE WHEN dos_date > 0 THEN
           printf('%04d-%02d-%02d %02d:%02d:%02d', (dos_date >> 9) + 1980,
                  (dos_date >> 5) & 15, dos_date & 31, dos_time >> 11,
                  (dos_time >> 5) & 63, (dos_time & 31) * 2) END AS modified,
         attributes, content, lower(hex(sha256)) AS sha256,
         unreadable_sectors
  FROM files ORDER BY disk, position;
PRAGMA user_version = 1;
)sql";

}  // namespace vorplex
