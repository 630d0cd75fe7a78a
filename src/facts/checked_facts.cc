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

CheckedFacts CheckFacts(FileTable& files, FactsStore& store) {
  CheckedFacts checked;
  RecordsFingerprints fingerprints;
  ListCatalogue(files, ListedRecords::kWhole,
                [&](std::span<const uint8_t> image) {
                  fingerprints.Add(CatalogRecord::DiskNumberOf(image),
                                   CatalogRecord::FileNameOf(image));
                });
  std::map<int16_t, RecordsFingerprints::Disk> now =
      std::move(fingerprints).Finish();
  for (const auto& [number, disk] : now) {
    checked.record_counts.emplace_hint(checked.record_counts.end(), number,
                                       disk.records);
  }
  for (StoredDisk& disk : store.Disks()) {
    auto found = now.find(disk.number);
    if (found != now.end() && found->second.fingerprint == disk.fingerprint) {
      checked.disks.emplace(disk.number, std::move(disk));
    }
  }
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
