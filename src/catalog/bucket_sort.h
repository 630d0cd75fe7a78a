// The in-memory sort of the catalogue's entries: a comparison sort from any
// character position, and the sort of one bucket on the whole image.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "catalog/records.h"
#include "shell/pseudo_random.h"

namespace vorplex {

// One image of the array being sorted: its place (from 0) among the
// images, and its bytes 1 to 12 as words, high byte first. Within a bucket,
// whose images share their first byte, these settle nearly every
// comparison without touching the image.
struct SortEntry {
  uint64_t first_word;   // bytes 1 to 8
  uint64_t second_word;  // bytes 9 to 12, above the place
  uint32_t place() const { return static_cast<uint32_t>(second_word); }
};
using SortArray = std::vector<SortEntry>;

// The most images one sort can hold: a place is 32 bits wide.
inline constexpr int64_t kMostSortEntries = int64_t{1} << 32;

// The eight bytes at `bytes` as a word, the first one highest.
inline uint64_t LoadBigEndian(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::little) {
    word = __builtin_bswap64(word);
  }
  return word;
}

// The entry of the image at `place` of `images`, which lie one after
// another, each kCatalogRecordLength bytes long.
inline SortEntry MakeSortEntry(const uint8_t* images, uint32_t place) {
  const uint8_t* image =
      images + size_t{place} * static_cast<size_t>(kCatalogRecordLength);
  return SortEntry{LoadBigEndian(image + 1),
                   (LoadBigEndian(image + 9) & ~uint64_t{0xffffffff}) | place};
}

inline const uint8_t* ImageOf(const uint8_t* images, const SortEntry& entry) {
  return images +
         size_t{entry.place()} * static_cast<size_t>(kCatalogRecordLength);
}

// Sorts positions first to last (from 0) of `array`, entries of `images`,
// in ascending order of the images' bytes from position key_start (from
// 1) to their end, comparing the images themselves; does
// nothing when first >= last. Pivots come from RandomPivot; equal keys are
// gathered in one pass, the smaller side is sorted by recursion and the
// larger by looping, and a range that partitions badly too often is
// heap-sorted, so time is O(n log n) and depth O(log n) on every input.
void QuickSortRange(PseudoRandom& random, SortArray& array, int64_t first,
                    int64_t last, int key_start, const uint8_t* images);

// A position drawn uniformly from first to last inclusive (first < last).
int64_t RandomPivot(PseudoRandom& random, int64_t first, int64_t last);

// Sorts the `size` entries from `entries` on, entries of `images` that
// agree before byte `position` (from 1 on: they share their first byte),
// in ascending order of their whole images:
// radix passes on the prefix bytes, each run of bytes they all share
// skipped in one step, then QuickSortRange's comparison sort (pivots from
// `random`) for small ranges and ranges whose prefixes are all equal.
// Ranges of cache size are moved to and fro through room of that size;
// larger ones are first partitioned in place.
void SortBucket(PseudoRandom& random, SortEntry* entries, int64_t size,
                int position, const uint8_t* images);

}  // namespace vorplex
