/*
 * Holds the stored facts of disks against the records the catalogue has now, and hands out file
 * facts by disk and name. ForEachCheckedDisk fingerprints the catalogue in one listing and merges
 * the result with the store; CheckFacts gathers what it reports. RecordFacts is built from that
 * result, indexes the files of the disks that passed, and answers lookups through Next.
 */
#include "facts/checked_facts.h"

#include <algorithm>
#include <utility>

#include "catalog/catalog_listing.h"
#include "catalog/records.h"
#include "facts/records_fingerprint.h"

namespace vorplex {
namespace {

// `name` blank-filled to a record's field; false for a name no record's
// field, blank-trimmed, can be.
bool KeyOf(std::string_view name, std::array<char, 12>& key) {
  // A name ending in a blank would get the same key as the name without it.
  if (name.empty() || name.size() > key.size() || name.back() == ' ' ||
      name.back() == '\0') {
    return false;
  }
  key.fill(' ');
  std::copy(name.begin(), name.end(), key.begin());
  return true;
}

}  // namespace

void ForEachCheckedDisk(
    FileTable& files, FactsStore& store, FactsStore::DiskFields fields,
    const std::function<void(int16_t number, int64_t records,
                             const StoredDisk* facts)>& take) {
  RecordsFingerprints fingerprints;
  ListCatalogue(files, ListedRecords::kWhole,
                [&](std::span<const uint8_t> image) {
                  fingerprints.Add(CatalogRecord::DiskNumberOf(image),
                                   CatalogRecord::FileNameOf(image));
                });
  const std::vector<RecordsFingerprints::Disk> now =
      std::move(fingerprints).Finish();
  // Both are in the order of the disk numbers: one merge.
  auto next = now.begin();
  // With disks 1, 3 and 5 in the catalogue and 3 and 4 in the store, 1 and 5 are taken without
  // facts, 3 with them if its fingerprint matches, and 4 is passed over.
  store.ForEachDisk(fields, [&](const StoredDisk& stored) {
    for (; next != now.end() && next->number < stored.number; ++next) {
      take(next->number, next->records, nullptr);
    }
    if (next == now.end() || next->number != stored.number) return;
    take(next->number, next->records,
         next->Matches(stored.fingerprint) ? &stored : nullptr);
    ++next;
  });
  for (; next != now.end(); ++next) take(next->number, next->records, nullptr);
}

CheckedFacts CheckFacts(FileTable& files, FactsStore& store) {
  CheckedFacts checked;
  const size_t notices = store.notices().size();
  ForEachCheckedDisk(
      files, store, FactsStore::DiskFields::kAll,
      [&](int16_t number, int64_t records, const StoredDisk* facts) {
        // The disks come in ascending order, so the end is the right hint for each.
        checked.record_counts.emplace_hint(checked.record_counts.end(), number,
                                           records);
        if (facts != nullptr) {
          checked.disks.emplace_hint(checked.disks.end(), number, *facts);
        }
      });
  // Disks read before a failure of the database are not taken either.
  if (store.notices().size() != notices) checked.disks.clear();
  return checked;
}

RecordFacts::RecordFacts(FactsStore& store, const CheckedFacts& checked)
    : disk_starts_(kDiskNumbers + 1, 0) {
  std::vector<bool> holding(kDiskNumbers, false);
  for (const auto& [number, disk] : checked.disks) {
    holding[DiskSlotOf(number)] = true;
  }
  // Files are appended as they come and never regrouped by disk, so the ranges below hold only if
  // the store gives them in the order of the disk numbers.
  store.ForEachFile([&](const StoredFile& stored) {
    Named named;
    if (!holding[DiskSlotOf(stored.disk)] ||
        (stored.file.attributes & (kAttributeHidden | kAttributeSystem)) != 0 ||
        !KeyOf(stored.file.name, named.name)) {
      return;
    }
    named.file = static_cast<uint32_t>(files_.size());
    files_.push_back(stored.file);
    names_.push_back(named);
    // Counted one slot up, so that the running sum turns counts into starts: 2, 0 and 3 files give
    // 0, 2, 2, 5.
    ++disk_starts_[DiskSlotOf(stored.disk) + 1];
  });
  for (size_t slot = 0; slot < kDiskNumbers; ++slot) {
    disk_starts_[slot + 1] += disk_starts_[slot];
    std::sort(names_.begin() + disk_starts_[slot],
              names_.begin() + disk_starts_[slot + 1]);
  }
  given_.assign(names_.size(), 0);
}

// Repeated calls for one name go through its files in turn. The count sits at the name's first
// entry: with two files of a name, the third call finds another name or the disk's end and returns
// null.
const FileFacts* RecordFacts::Next(int16_t disk, std::string_view name) {
  // File 0 is the lowest index, so no entry of the same name has a smaller one.
  Named wanted{{}, 0};
  if (!KeyOf(name, wanted.name)) return nullptr;
  const auto end = names_.begin() + disk_starts_[DiskSlotOf(disk) + 1];
  const auto first = std::lower_bound(
      names_.begin() + disk_starts_[DiskSlotOf(disk)], end, wanted);
  if (first == end || first->name != wanted.name) return nullptr;
  uint32_t& given = given_[static_cast<size_t>(first - names_.begin())];
  const auto next = first + given;
  if (next == end || next->name != wanted.name) return nullptr;
  ++given;
  return &files_[next->file];
}

}  // namespace vorplex
