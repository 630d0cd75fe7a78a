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

 private:
  FileTable& files_;
  int number_;
  std::vector<uint8_t> block_;
  size_t used_ = 0;
};

}  // namespace vorplex
