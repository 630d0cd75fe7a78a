#include "facts/checked_facts.h"

#include <utility>

#include "catalog/catalog_listing.h"
#include "facts/records_fingerprint.h"

namespace vorplex {
namespace {

std::string Key(int16_t disk, std::string_view name) {
  std::string key(2, '\0');
  key[0] = static_cast<char>(disk & 0xFF);
  key[1] = static_cast<char>((disk >> 8) & 0xFF);
  key += name;
  return key;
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

RecordFacts::RecordFacts(FactsStore& store, const CheckedFacts& checked) {
  store.ForEachFile([&](const StoredFile& stored) {
    if (!checked.disks.contains(stored.disk) ||
        (stored.file.attributes & (kAttributeHidden | kAttributeSystem)) != 0) {
      return;
    }
    by_name_[Key(stored.disk, stored.file.name)].files.push_back(stored.file);
  });
}

const FileFacts* RecordFacts::Next(int16_t disk, std::string_view name) {
  auto found = by_name_.find(Key(disk, name));
  if (found == by_name_.end()) return nullptr;
  Queue& queue = found->second;
  if (queue.next >= queue.files.size()) return nullptr;
  return &queue.files[queue.next++];
}

}  // namespace vorplex
