// What the facts of a disk are checked against: the file names of its
// records in the catalogue.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives/disk_facts.h"

namespace vorplex {

// Gathers the file-name fields (12 bytes each) of the records of each disk.
class RecordsFingerprints {
 public:
  void Add(int16_t disk, std::string_view file_name_field);

  struct Disk {
    int16_t number = 0;
    int64_t records = 0;
    // The SHA-256 of the disk's name fields, sorted, so that a sort of the
    // catalogue leaves it as it was.
    Sha256Digest fingerprint{};
    // Whether `stored` (hexadecimal, as the facts keep it) is this one.
    bool Matches(std::string_view stored) const;
  };
  // Each disk with its count of records and fingerprint, by number.
  std::vector<Disk> Finish() &&;

 private:
  // Bytes compared as unsigned, as std::string compares them.
  using NameField = std::array<uint8_t, 12>;
  struct Named {
    int16_t disk;
    NameField name;
  };
  std::vector<Named> names_;  // in the order given
};

// The fingerprint (hexadecimal) of one disk whose records get the names
// `names` (cut and blank-filled to 12 bytes as the catalogue keeps them).
std::string FingerprintOfNames(const std::vector<std::string>& names);

}  // namespace vorplex
