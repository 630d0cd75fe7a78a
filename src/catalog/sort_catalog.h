// Writes the catalogue in ascending order of its record images to the sort
// output file, bucket by bucket of the names' first byte.
#pragma once

#include <cstdint>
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

// Reads VORPLEX.DBF as file 1 and writes every whole record to an emptied
// SORTDATA.DAT as file 2: bucket by bucket of the first byte, '!' to 'Z'
// (each told to `progress`), then the bytes above 'Z' and last those below
// '!', each bucket sorted on the whole image (each bucket's pivots drawn
// from a copy of `random`). On a catalogue large enough to pay for them,
// the reading, the laying out in buckets and the bucket sorts run on
// worker threads joined before the return. Ends by closing every open
// file.
void SortCatalog(FileTable& files, const PseudoRandom& random,
                 SortProgress& progress);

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
