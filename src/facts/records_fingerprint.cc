/*
 * Turns the file names of each disk into one SHA-256, by which stored facts can be compared with
 * the records they were made for. Names are added with their disk, then Finish groups, sorts and
 * hashes them; FingerprintOfNames does the same for a single list. Sorting makes the order of
 * arrival irrelevant, while a repeated name still counts.
 */
#include "facts/records_fingerprint.h"

#include <algorithm>
#include <span>

#include "catalog/records.h"
#include "platform/drives/sha256.h"

namespace vorplex {
namespace {

// Sorts the caller's range in place. The fields are hashed without a separator, so they must all
// have the same width for their borders to be clear.
template <typename Iterator>
Sha256Digest FingerprintOfFields(Iterator begin, Iterator end) {
  std::sort(begin, end);
  Sha256 hash;
  for (Iterator field = begin; field != end; ++field) {
    hash.Update(std::span(reinterpret_cast<const uint8_t*>(field->data()),
                          field->size()));
  }
  return hash.Finish();
}

}  // namespace

void RecordsFingerprints::Add(int16_t disk, std::string_view file_name_field) {
  Named named{disk, {}};
  named.name.fill(' ');
  const size_t length = std::min(named.name.size(), file_name_field.size());
  for (size_t at = 0; at < length; ++at) {
    named.name[at] = static_cast<uint8_t>(file_name_field[at]);
  }
  names_.push_back(named);
}

std::vector<RecordsFingerprints::Disk> RecordsFingerprints::Finish() && {
  // The names laid out by disk number (a counting sort), then each disk's
  // sorted and hashed.
  std::vector<uint32_t> starts(kDiskNumbers + 1, 0);
  for (const Named& named : names_) ++starts[DiskSlotOf(named.disk) + 1];
  size_t disk_count = 0;
  for (size_t slot = 0; slot < kDiskNumbers; ++slot) {
    // The count is read before the next line makes it a running sum. Counts of 2, 0 and 3 become
    // starts of 0, 2, 2 and 5: the third disk's names lie from 2 up to 5, and the second's range
    // is empty.
    disk_count += starts[slot + 1] != 0;
    starts[slot + 1] += starts[slot];
  }
  std::vector<NameField> fields(names_.size());
  {
    std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
    for (const Named& named : names_) {
      fields[next[DiskSlotOf(named.disk)]++] = named.name;
    }
  }
  names_ = {};
  std::vector<Disk> disks;
  disks.reserve(disk_count);
  for (size_t slot = 0; slot < kDiskNumbers; ++slot) {
    if (starts[slot] == starts[slot + 1]) continue;
    const auto begin = fields.begin() + starts[slot];
    const auto end = fields.begin() + starts[slot + 1];
    disks.push_back(
        Disk{DiskOfSlot(slot), end - begin, FingerprintOfFields(begin, end)});
  }
  return disks;
}

// The stored text must be exactly the 64 digits, so one with a pending mark before it does not
// match.
bool RecordsFingerprints::Disk::Matches(std::string_view stored) const {
  const std::array<char, 64> digits = HexDigits(fingerprint);
  return stored == std::string_view(digits.data(), digits.size());
}

std::string FingerprintOfNames(const std::vector<std::string>& names) {
  std::vector<std::string> fields;
  fields.reserve(names.size());
  for (const std::string& name : names) {
    fields.emplace_back(FieldView(FieldText<kFileNameField.length>(name)));
  }
  return HexText(FingerprintOfFields(fields.begin(), fields.end()));
}

}  // namespace vorplex
