// The facts a run of scans gathers, held until the catalogue has taken the
// run's records and then written to the database in one commit, so that
// facts never describe records the catalogue does not hold yet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/drives/disk_facts.h"

namespace vorplex {

class RunFacts {
 public:
  // The facts of the catalogue in `folder`.
  explicit RunFacts(std::string folder) : folder_(std::move(folder)) {}

  // Disk `disk` was scanned and its records got `names`.
  void Scanned(int16_t disk, DiskFacts facts,
               const std::vector<std::string>& names);
  // The records of `disk` left the catalogue.
  void Removed(int16_t disk);
  // Writes what was gathered since the last Commit in one transaction and
  // returns what went wrong with the database, one line each. Never
  // raises: the catalogue's work is done whatever happens here.
  std::vector<std::string> Commit();
  // Forgets what was gathered: the catalogue did not take it.
  void Discard() { changes_.clear(); }

 private:
  struct Change {
    int16_t disk;
    bool removed;
    DiskFacts facts;
    std::string fingerprint;
    int64_t scanned_at;
  };

  std::string folder_;
  std::vector<Change> changes_;
};

}  // namespace vorplex
