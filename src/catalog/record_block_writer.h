// Records appended to an open record file in large blocks through the file
// table: they are gathered in memory and written with one write per block,
// not one per record.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "shell/file_table.h"

namespace vorplex {

class RecordBlockWriter {
 public:
  // Appends to the file open under `number`, whose records are
  // `record_length` bytes long.
  RecordBlockWriter(FileTable& files, int number, int record_length);

  // Gathers one record; a full block is appended first.
  void Add(std::span<const uint8_t> record) {
    if (used_ + record.size() > block_.size()) Flush();
    std::memcpy(block_.data() + used_, record.data(), record.size());
    used_ += record.size();
  }
  // Appends the records gathered so far. Records still gathered when the
  // writer goes away are never written, so a caller flushes at the end.
  void Flush();
  // The records gathered and not yet appended.
  std::span<const uint8_t> gathered() const { return {block_.data(), used_}; }
  // How many more records fit before the block is full.
  size_t records_free() const {
    return (block_.size() - used_) / record_length_;
  }

 private:
  FileTable& files_;
  int number_;
  size_t record_length_;
  std::vector<uint8_t> block_;
  size_t used_ = 0;
};

}  // namespace vorplex
