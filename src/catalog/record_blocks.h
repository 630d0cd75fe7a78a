// A pass over a run of records of an open record file, read in blocks of
// many records through the file table: one read per block, not per record.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "shell/file_table.h"

namespace vorplex {

// The bytes of a block read or written at once; below the file table's
// read-ahead, so a block costs one host read.
inline constexpr size_t kRecordBlockBytes = size_t{240} * 1024;

// What PutRunsOnWorkers makes of the records.
struct RunOutput {
  int64_t run_records;     // the records of a run, at most
  size_t room_per_record;  // the bytes `convert` may write for a record
  // Writes the bytes for the records of `images` at `out` and returns their
  // end; called on any thread, on several at once.
  std::function<char*(std::span<const uint8_t> images, char* out)> convert;
  // Hands on the bytes of one run; called for run after run in order, on
  // the calling thread. False stops the pass.
  std::function<bool(std::string_view bytes)> put;
  // The threads that convert, the calling one included; 0 to let the
  // length of the pass and the cores decide.
  int threads = 0;
};

class RecordBlocks {
 public:
  // Records `first` to `last` (from 1) of the file open under `number`.
  // Bytes past the end of the file arrive as zero bytes.
  RecordBlocks(FileTable& files, int number, int record_length, int64_t first,
               int64_t last);

  // The bytes of the next record of the run; empty once the run is done.
  std::span<const uint8_t> Next();
  // The next records of the run, at most `most`, read into `into` in one
  // read; empty once the run is done.
  std::span<const uint8_t> NextRun(std::vector<uint8_t>& into, int64_t most);
  // The number of the record that Next returned last.
  int64_t record() const { return next_ - 1; }

  // Passes over the records ahead whose bytes nowhere hold `text`, so that
  // Next returns the first record that may have a field holding it. A
  // record with such a field is never passed over.
  void SkipRecordsWithout(std::string_view text);

  // Where the host reads the file from several threads at once, more than
  // one core is usable and the runs are long enough to pay for it,
  // converts the runs of records ahead on worker threads and puts them in
  // order; otherwise leaves them to Next and NextRun. False once `put`
  // returned false. A read that fails stops the pass at the start of its
  // run, for NextRun to go on through the traps.
  bool PutRunsOnWorkers(const RunOutput& output);

 private:
  // Reads the block that starts at the next record unless it is at hand.
  void Load();
  int64_t RecordsPerBlock() const;
  // SkipRecordsWithout over the blocks ahead, read and searched on worker
  // threads; false when a read failed, with the next record at the start of
  // that block, for the reads to go on through the traps.
  bool SkipOnWorkers(std::string_view text);

  FileTable& files_;
  int number_;
  size_t record_length_;
  int64_t next_;
  int64_t last_;
  int64_t block_first_ = 0;  // the record at the start of block_
  int64_t block_records_ = 0;
  std::vector<uint8_t> block_;
};

}  // namespace vorplex
