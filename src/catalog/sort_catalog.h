// Writes the catalogue in ascending order of its record images to the sort
// output file, bucket by bucket of the names' first byte.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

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

// One image of the array being sorted: where its 59 bytes lie, and its
// first sixteen bytes as two words, high byte first, which settle most
// comparisons without touching the image.
struct SortEntry {
  uint64_t first_word;
  uint64_t second_word;
  const uint8_t* image;
};
using SortArray = std::vector<SortEntry>;

SortEntry MakeSortEntry(const uint8_t* image);

// The bytes of the entry's image that it holds: the first sixteen.
inline std::array<uint8_t, 16> LeadingBytes(const SortEntry& entry) {
  std::array<uint8_t, 16> bytes;
  for (size_t i = 0; i < 8; ++i) {
    bytes[i] = static_cast<uint8_t>(entry.first_word >> (56 - 8 * i));
    bytes[8 + i] = static_cast<uint8_t>(entry.second_word >> (56 - 8 * i));
  }
  return bytes;
}

// Hears each bucket of the sort once its entries are in order, on the
// thread that sorted it, several buckets at once. Raises nothing.
class SortedBuckets {
 public:
  virtual ~SortedBuckets() = default;
  // `place` is the bucket's place (from 0) in the order the buckets are
  // written; empty buckets are not told.
  virtual void Sorted(int place, std::span<const SortEntry> entries) = 0;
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

// Sorts positions first to last (from 0) of `array` in ascending order of
// the images' bytes from position key_start (from 1) to their end; does
// nothing when first >= last. Pivots come from RandomPivot; equal keys are
// gathered in one pass, the smaller side is sorted by recursion and the
// larger by looping, and a range that partitions badly too often is
// heap-sorted, so time is O(n log n) and depth O(log n) on every input.
void QuickSortRange(PseudoRandom& random, SortArray& array, int64_t first,
                    int64_t last, int key_start);

// A position drawn uniformly from first to last inclusive (first < last).
int64_t RandomPivot(PseudoRandom& random, int64_t first, int64_t last);

}  // namespace vorplex
