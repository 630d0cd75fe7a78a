// The facts that hold for the catalogue as it is: those of each disk whose
// records still have the fingerprint its facts were stored with.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "facts/facts_store.h"

namespace vorplex {

class FileTable;

struct CheckedFacts {
  // Every disk number of the catalogue with its count of records.
  std::map<int16_t, int64_t> record_counts;
  // The stored disks whose facts hold, by number.
  std::map<int16_t, StoredDisk> disks;
};

// Reads the catalogue (as file 1, left open) once for its disks and their
// fingerprints, then gives `take` each disk number of the catalogue in
// order with its count of records and its stored facts where they match
// (null where they do not, or none are stored). The stored facts read are
// those `fields` names.
void ForEachCheckedDisk(
    FileTable& files, FactsStore& store, FactsStore::DiskFields fields,
    const std::function<void(int16_t number, int64_t records,
                             const StoredDisk* facts)>& take);

// The same gathered whole: every stored field of the disks that match.
CheckedFacts CheckFacts(FileTable& files, FactsStore& store);

// The files of the disks whose facts hold that can be records of the
// catalogue (neither hidden nor system), each given once to the record of
// its disk and name that asks for it first.
class RecordFacts {
 public:
  // Takes the files of `store` on the disks of `checked`.
  RecordFacts(FactsStore& store, const CheckedFacts& checked);
  // The facts of the next record of `disk` named `name` (blank-trimmed);
  // null when none are known.
  const FileFacts* Next(int16_t disk, std::string_view name);

 private:
  // A file's name, blank-filled to the 12 bytes of a record's name field.
  using NameKey = std::array<char, 12>;
  struct Named {
    NameKey name;
    uint32_t file;  // in files_
    auto operator<=>(const Named&) const = default;
  };
  std::vector<FileFacts> files_;  // by disk, then in the order of the disk
  // Each disk's files by name and then order, the disks by number.
  std::vector<Named> names_;
  std::vector<uint32_t> disk_starts_;  // in names_, by disk number + 32768
  // For the first of each run of one name: how many of it were given.
  std::vector<uint32_t> given_;
};

}  // namespace vorplex
