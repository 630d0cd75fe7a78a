// Writes the catalogue in ascending order of its record images to the sort
// output file, bucket by bucket of the names' first byte.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "catalog/bucket_sort.h"
#include "shell/pseudo_random.h"

namespace vorplex {

class FileTable;

// Hears how the sort goes through the buckets '!' to 'Z'.
class SortProgress {
 public:
  virtual ~SortProgress() = default;
  // A pass starts reading the records of `bucket` (never for an empty
  // catalogue).
  virtual void Searching(uint8_t bucket) = 0;
  // The bucket's records are sorted and written.
  virtual void Sorted() = 0;
};

// Progress that nobody hears, for a sort without a screen.
class NoSortProgress : public SortProgress {
 public:
  void Searching(uint8_t) override {}
  void Sorted() override {}
};

// Hears each bucket of the sort once its entries are in order, on the
// thread that sorted it, several buckets at once, and then its images as
// they are written, on the calling thread. Raises nothing.
class SortedBuckets {
 public:
  virtual ~SortedBuckets() = default;
  // `place` is the bucket's place (from 0) in the order the buckets are
  // written, `first_byte` the first byte its images share; empty buckets
  // are not told.
  virtual void Sorted(int place, uint8_t first_byte,
                      std::span<const SortEntry> entries) = 0;
  // The bucket's sorted images from its `first` (from 0) on, whole, as they
  // go out, run after run in order once the bucket was Sorted; there only
  // during the call.
  virtual void Written(int place, int64_t first,
                       std::span<const uint8_t> images) = 0;
};

// The entries of a finished sort, held until it goes, so that what
// SortedBuckets heard stays valid; the images they point at are gone.
class SortedEntries {
 public:
  explicit SortedEntries(std::unique_ptr<SortEntry[]> entries)
      : entries_(std::move(entries)) {}

 private:
  std::unique_ptr<SortEntry[]> entries_;
};

// Reads VORPLEX.DBF as file 1 and writes every whole record to an emptied
// SORTDATA.DAT as file 2: bucket by bucket of the first byte, '!' to 'Z'
// (each told to `progress`), then the bytes above 'Z' and last those below
// '!', each bucket sorted on the whole image (each bucket's pivots drawn
// from a copy of `random`). On a catalogue large enough to pay for them,
// the reading, the laying out in buckets and the bucket sorts run on
// worker threads joined before the return; each bucket sorted is told to
// `sorted` where it is given. Ends by closing every open file.
SortedEntries SortCatalog(FileTable& files, const PseudoRandom& random,
                          SortProgress& progress,
                          SortedBuckets* sorted = nullptr);

}  // namespace vorplex
