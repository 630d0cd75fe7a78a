/*
 * Gathers records into a block and appends it to the file in one write.
 */
#include "catalog/record_block_writer.h"

#include <algorithm>

#include "catalog/record_blocks.h"

namespace vorplex {

// The block is rounded down to whole records: at 100 bytes each, 245760 becomes 245700. A record
// longer than that gets a block of its own length.
RecordBlockWriter::RecordBlockWriter(FileTable& files, int number,
                                     int record_length)
    : files_(files),
      number_(number),
      record_length_(static_cast<size_t>(record_length)),
      block_(std::max(kRecordBlockBytes, static_cast<size_t>(record_length)) /
             static_cast<size_t>(record_length) *
             static_cast<size_t>(record_length)) {}

void RecordBlockWriter::Flush() {
  if (used_ == 0) return;
  const size_t gathered = used_;
  // Emptied before the append, so should that throw, a later Flush does not append these records
  // again.
  used_ = 0;
  files_.Append(number_, std::span<const uint8_t>(block_.data(), gathered));
}

}  // namespace vorplex
