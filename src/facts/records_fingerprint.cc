#include "facts/records_fingerprint.h"

#include <algorithm>
#include <span>

#include "catalog/records.h"
#include "platform/drives/sha256.h"

namespace vorplex {
namespace {

constexpr size_t kDiskNumbers = 65536;
constexpr int32_t kLowestDisk = -32768;

template <typename Field>
std::string FingerprintOfFields(std::vector<Field>& fields) {
  std::sort(fields.begin(), fields.end());
  Sha256 hash;
  for (const Field& field : fields) {
    hash.Update(std::span(reinterpret_cast<const uint8_t*>(field.data()),
                          field.size()));
  }
  return HexText(hash.Finish());
}

}  // namespace

RecordsFingerprints::RecordsFingerprints() : names_(kDiskNumbers) {}

void RecordsFingerprints::Add(int16_t disk, std::string_view file_name_field) {
  NameField field;
  field.fill(' ');
  std::transform(
      file_name_field.begin(),
      file_name_field.begin() + static_cast<std::ptrdiff_t>(std::min(
                                    field.size(), file_name_field.size())),
      field.begin(), [](char c) { return static_cast<uint8_t>(c); });
  names_[static_cast<size_t>(disk - kLowestDisk)].push_back(field);
}

std::map<int16_t, RecordsFingerprints::Disk> RecordsFingerprints::Finish() && {
  std::map<int16_t, Disk> disks;
  for (size_t at = 0; at < names_.size(); ++at) {
    std::vector<NameField>& fields = names_[at];
    if (fields.empty()) continue;
    disks.emplace_hint(
        disks.end(),
        static_cast<int16_t>(static_cast<int32_t>(at) + kLowestDisk),
        Disk{static_cast<int64_t>(fields.size()), FingerprintOfFields(fields)});
  }
  return disks;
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
