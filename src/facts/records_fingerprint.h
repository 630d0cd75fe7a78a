// What the facts of a disk are checked against: the file names of its
// records in the catalogue.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vorplex {

// Gathers the file-name fields (12 bytes each) of the records of each disk.
class RecordsFingerprints {
 public:
  void Add(int16_t disk, std::string_view file_name_field);
  // Each disk's fingerprint: the SHA-256 (hexadecimal) of its name fields,
  // sorted, so that a sort of the catalogue leaves it as it was.
  std::map<int16_t, std::string> Finish() &&;

 private:
  std::map<int16_t, std::vector<std::string>> names_;
};

// The fingerprint of one disk whose records get the names `names` (cut and
// blank-filled to 12 bytes as the catalogue keeps them).
std::string FingerprintOfNames(const std::vector<std::string>& names);

}  // namespace vorplex
