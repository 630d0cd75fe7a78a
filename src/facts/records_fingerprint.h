// What the facts of a disk are checked against: the file names of its
// records in the catalogue.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vorplex {

// Gathers the file-name fields (12 bytes each) of the records of each disk.
class RecordsFingerprints {
 public:
  RecordsFingerprints();
  void Add(int16_t disk, std::string_view file_name_field);

  struct Disk {
    int64_t records = 0;
    std::string fingerprint;
  };
  // Each disk's count of records and fingerprint: the SHA-256
  // (hexadecimal) of its name fields, sorted, so that a sort of the
  // catalogue leaves it as it was.
  std::map<int16_t, Disk> Finish() &&;

 private:
  // Bytes compared as unsigned, as std::string compares them.
  using NameField = std::array<uint8_t, 12>;
  std::vector<std::vector<NameField>> names_;  // by disk number + 32768
};

// The fingerprint of one disk whose records get the names `names` (cut and
// blank-filled to 12 bytes as the catalogue keeps them).
std::string FingerprintOfNames(const std::vector<std::string>& names);

}  // namespace vorplex
