// Numbered record files over the data folder: the fixed file numbers each
// step opens, read and write by record number, and the counting forms.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/host_files.h"
#include "shell/traps.h"

namespace vorplex {

// The record count of a file of `length` bytes, in its three forms. The
// unrounded quotient is compared with a record counter; for whole counters
// "counter <= length / record_length" is the whole quotient again, so it is
// computed with integers.
struct RecordCount {
  static int64_t Whole(uint64_t length, int record_length) {
    return static_cast<int64_t>(length / static_cast<uint64_t>(record_length));
  }
  // Half-way rounds up; with an odd record length it never occurs exactly.
  static int64_t Rounded(uint64_t length, int record_length) {
    auto rl = static_cast<uint64_t>(record_length);
    return static_cast<int64_t>((2 * length + rl) / (2 * rl));
  }
  // The last record a counter running 1, 2, 3 ... while not greater than the
  // unrounded quotient reaches.
  static int64_t Unrounded(uint64_t length, int record_length) {
    return Whole(length, record_length);
  }
};

// A read-only view of an open file's whole records, held until it goes;
// empty where the host cannot give one.
class RecordView {
 public:
  RecordView() = default;
  RecordView(HostFiles& host, std::span<const uint8_t> bytes)
      : host_(&host), bytes_(bytes) {}
  RecordView(RecordView&& other) noexcept
      : host_(other.host_), bytes_(std::exchange(other.bytes_, {})) {}
  RecordView& operator=(RecordView&&) = delete;
  ~RecordView() {
    if (!bytes_.empty()) host_->Unmap(bytes_);
  }

  std::span<const uint8_t> bytes() const { return bytes_; }

 private:
  HostFiles* host_ = nullptr;
  std::span<const uint8_t> bytes_;
};

class FileTable {
 public:
  FileTable(HostFiles& host, Traps& traps) : host_(host), traps_(traps) {}
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  // Opens `name` under `number`; creates a missing file, never shortens one.
  // A file that may not be written (70 or 75) is opened for reading only,
  // and its error is raised by the first write.
  void Open(int number, const std::string& name, int record_length);
  // Opens a new, empty file under `name` in place of whatever stood there
  // (for rewritten copies).
  void OpenEmpty(int number, const std::string& name, int record_length);
  bool IsOpen(int number) const;

  uint64_t Length(int number);
  // Reads out.size() bytes of record `record` (from 1); bytes past the end
  // arrive as zero bytes.
  void ReadRecord(int number, int64_t record, std::span<uint8_t> out);
  // Whether TryReadRecord may run on several threads at once.
  bool ReadsConcurrently() const { return host_.ReadsConcurrently(); }
  // Passes over fewer records stay on the program's thread: below this,
  // starting worker threads costs more than they save (bench/). Tests
  // lower it to take the workers' path on small files.
  int64_t records_for_workers() const { return records_for_workers_; }
  void set_records_for_workers(int64_t records) {
    records_for_workers_ = records;
  }
  // Reads as ReadRecord does, from any thread while nothing else uses the
  // table, without the read-ahead and without the traps: false when the
  // read failed, for the caller to repeat it through ReadRecord.
  bool TryReadRecord(int number, int64_t record,
                     std::span<uint8_t> out) const noexcept;
  // The first `records` records of the file open under `number`, read in
  // and shared with the host's cache, without the traps: empty where the
  // host cannot map them, for the caller to read them through ReadRecord.
  // The file is not written while the view is held.
  RecordView ViewRecords(int number, int64_t records);
  // Writes the bytes at record `record`; on a full disk the bytes that
  // fitted stay, the file is closed and 61 is raised.
  void WriteRecord(int number, int64_t record, std::span<const uint8_t> bytes);
  // Writes the bytes as the record after the last one; a trailing partial
  // record is first padded with zero bytes. Returns the record number.
  int64_t Append(int number, std::span<const uint8_t> bytes);
  // Makes the file's data durable.
  void Sync(int number);
  // Lets the disk start on the file's data while the program goes on.
  void StartWriteback(int number);
  // Makes the file durable and gives it the name `to`, replacing whatever
  // had that name; the folder is then made durable. The slot stays open.
  void RenameOpen(int number, const std::string& to);
  // Closes the file open under `number`, if one is.
  void Close(int number);
  // Raises the error a write to the file would raise: 70 or 75 when it
  // could be opened for reading only.
  void CheckWritable(int number);
  void CloseAll();
  // Raises 53 for a missing file.
  void Delete(const std::string& name);

  HostFiles& host() { return host_; }
  Traps& traps() { return traps_; }

 private:
  static constexpr int64_t kRecordsForWorkers = 131072;

  struct Slot {
    std::string name;
    HostFiles::Handle handle = -1;
    int record_length = 128;
    int write_error = 0;  // raised by a write to a file opened read-only
    // Read-ahead of whole blocks, dropped at every write.
    uint64_t cache_offset = 0;
    size_t cache_size = 0;  // bytes of `cache` that hold the file
    // The file's length once asked for, kept up to date by this table's own
    // writes (nothing else writes the file while a step has it open).
    int64_t length = -1;
    std::vector<uint8_t> cache;
  };
  // A fresh slot under `number`, not yet open; 55 when one is open there.
  Slot& NewSlot(int number, const std::string& name, int record_length);
  Slot& Use(int number);
  void CloseSlot(Slot& slot);
  uint64_t KnownLength(Slot& slot);
  // A full disk closes the slot, so that every later use raises 52.
  void WriteAt(Slot& slot, uint64_t offset, std::span<const uint8_t> bytes);

  HostFiles& host_;
  Traps& traps_;
  int64_t records_for_workers_ = kRecordsForWorkers;
  std::map<int, Slot> slots_;
};

}  // namespace vorplex
