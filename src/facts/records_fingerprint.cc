#include "facts/records_fingerprint.h"

#include <algorithm>
#include <span>

#include "catalog/records.h"
#include "platform/sha256.h"

namespace vorplex {
namespace {

std::string FingerprintOfFields(std::vector<std::string>& fields) {
  std::sort(fields.begin(), fields.end());
  Sha256 hash;
  for (const std::string& field : fields) {
    hash.Update(std::span(reinterpret_cast<const uint8_t*>(field.data()),
                          field.size()));
  }
  return HexText(hash.Finish());
}

}  // namespace

void RecordsFingerprints::Add(int16_t disk, std::string_view file_name_field) {
  names_[disk].emplace_back(file_name_field);
}

std::map<int16_t, std::string> RecordsFingerprints::Finish() && {
  std::map<int16_t, std::string> fingerprints;
  for (auto& [disk, fields] : names_) {
    fingerprints.emplace(disk, FingerprintOfFields(fields));
  }
  return fingerprints;
}

std::string FingerprintOfNames(const std::vector<std::string>& names) {
  std::vector<std::string> fields;
  fields.reserve(names.size());
  for (const std::string& name : names) {
    fields.emplace_back(FieldView(FieldText<kFileNameField.length>(name)));
  }
  return FingerprintOfFields(fields);
}

}  // namespace vorplex
