#include "facts/run_facts.h"

#include <ctime>
#include <utility>

#include "facts/facts_store.h"
#include "facts/records_fingerprint.h"

namespace vorplex {

void RunFacts::Scanned(int16_t disk, DiskFacts facts,
                       const std::vector<std::string>& names) {
  changes_.push_back(Change{disk, false, std::move(facts),
                            FingerprintOfNames(names),
                            static_cast<int64_t>(std::time(nullptr))});
}

void RunFacts::Removed(int16_t disk) {
  changes_.push_back(Change{disk, true, {}, {}, 0});
}

std::vector<std::string> RunFacts::Commit() {
  if (changes_.empty()) return {};
  std::vector<Change> changes = std::move(changes_);
  changes_.clear();
  try {
    auto store = FactsStore::Open(folder_, FactsStore::Mode::kWrite);
    for (Change& change : changes) {
      if (change.removed) {
        store->RemoveDisk(change.disk);
      } else {
        store->PutDisk(change.disk, std::move(change.facts),
                       std::move(change.fingerprint), change.scanned_at);
      }
    }
    store->Commit();
    return store->notices();
  } catch (const std::bad_alloc&) {
    return {std::string(kFactsFile) +
            ": out of memory: the facts of this run are not kept"};
  }
}

}  // namespace vorplex
