// The facts a run of scans gathers, held until the catalogue has taken the
// run's records and then written to the database in one commit, so that
// facts never describe records the catalogue does not hold yet. Before the
// catalogue changes, the stored facts of the disks it replaces are marked
// pending, so that a run cut off before the commit leaves them unknown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "facts/facts_store.h"
#include "platform/drives/disk_facts.h"

namespace vorplex {

class RunFacts {
 public:
  // The facts of the catalogue in `folder`.
  explicit RunFacts(std::string folder);
  ~RunFacts();
  RunFacts(const RunFacts&) = delete;
  RunFacts& operator=(const RunFacts&) = delete;

  // Disk `disk` was scanned and its records got `names`.
  void Scanned(int16_t disk, DiskFacts facts,
               const std::vector<std::string>& names);
  // The records of `disk` left the catalogue.
  void Removed(int16_t disk);
  // Just before the catalogue takes what was gathered since the last
  // Commit: marks the stored facts of those disks pending, synced.
  void MarkPending();
  // Writes what was gathered since the last Commit in one transaction and
  // returns what went wrong with the database, one line each. Never
  // raises: the catalogue's work is done whatever happens here.
  std::vector<std::string> Commit();
  // Forgets what was gathered and takes its marks back: the catalogue did
  // not take it.
  void Discard();

 private:
  struct Change {
    int16_t disk;
    bool removed;
    DiskFacts facts;
    std::string fingerprint;
    int64_t scanned_at;
  };

  std::vector<int16_t> ChangedDisks() const;

  std::string folder_;
  std::vector<Change> changes_;
  // Open from the marks to the commit.
  std::unique_ptr<FactsStore> store_;
  bool marked_ = false;
};

}  // namespace vorplex
