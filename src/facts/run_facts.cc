/*
 * Scans and removals are appended to a list in memory and touch the database only later.
 * MarkPending may open the store early, and Commit then works through that same store or opens one
 * itself. Commit and Discard both end with an empty list, no marks noted and no store held, so the
 * object can gather another batch.
 */
#include "facts/run_facts.h"

#include <ctime>
#include <utility>

#include "facts/records_fingerprint.h"

namespace vorplex {
namespace {

std::vector<std::string> OutOfMemory() {
  return {std::string(kFactsFile) +
          ": out of memory: the facts of this run are not kept"};
}

}  // namespace

RunFacts::RunFacts(std::string folder) : folder_(std::move(folder)) {}

RunFacts::~RunFacts() = default;

void RunFacts::Scanned(int16_t disk, DiskFacts facts,
                       const std::vector<std::string>& names) {
  changes_.push_back(Change{disk, false, std::move(facts),
                            FingerprintOfNames(names),
                            static_cast<int64_t>(std::time(nullptr))});
}

void RunFacts::Removed(int16_t disk) {
  // Commit reads only the disk number of a removal, so the other fields stay empty.
  changes_.push_back(Change{disk, true, {}, {}, 0});
}

std::vector<int16_t> RunFacts::ChangedDisks() const {
  std::vector<int16_t> disks;
  disks.reserve(changes_.size());
  for (const Change& change : changes_) disks.push_back(change.disk);
  return disks;
}

void RunFacts::MarkPending() {
  // Without a database there are no facts to mark.
  if (changes_.empty() || !FactsStore::Present(folder_)) return;
  try {
    if (!store_) store_ = FactsStore::Open(folder_, FactsStore::Mode::kWrite);
    marked_ = store_->MarkPending(ChangedDisks());
  } catch (const std::bad_alloc&) {
    // The commit after the replacement tells it.
    store_.reset();
  }
}

std::vector<std::string> RunFacts::Commit() {
  if (changes_.empty()) return {};
  // The list is emptied before the database is touched, so a failed commit is not tried again with
  // old changes.
  std::vector<Change> changes = std::move(changes_);
  changes_.clear();
  marked_ = false;
  try {
    // The local owner releases the store on every way out, an exception included.
    std::unique_ptr<FactsStore> store = std::move(store_);
    if (!store) store = FactsStore::Open(folder_, FactsStore::Mode::kWrite);
    // The order given is kept: Removed(5) and then Scanned(5) reach the store as RemoveDisk(5),
    // then PutDisk(5).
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
    return OutOfMemory();
  }
}

void RunFacts::Discard() {
  try {
    // This must come before the list is cleared, as ChangedDisks reads the numbers from it.
    if (marked_ && store_) store_->UnmarkPending(ChangedDisks());
  } catch (const std::bad_alloc&) {
    // The marks stay: the facts of those disks are unknown until a scan.
  }
  store_.reset();
  marked_ = false;
  changes_.clear();
}

}  // namespace vorplex
