// The in-memory sort of the catalogue's entries: a comparison sort from any
// character position, and the sort of one bucket on the whole image.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "shell/pseudo_random.h"

namespace vorplex {

// One image of the array being sorted: where its 59 bytes lie, and its
// first sixteen bytes as two words, high byte first, which settle most
// comparisons without touching the image.
struct SortEntry {
  uint64_t first_word;
  uint64_t second_word;
  const uint8_t* image;
};
using SortArray = std::vector<SortEntry>;

// The eight bytes at `bytes` as a word, the first one highest.
inline uint64_t LoadBigEndian(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::little) {
    word = __builtin_bswap64(word);
  }
  return word;
}

inline SortEntry MakeSortEntry(const uint8_t* image) {
  return SortEntry{LoadBigEndian(image), LoadBigEndian(image + 8), image};
}

// The bytes of the entry's image that it holds: the first sixteen.
inline std::array<uint8_t, 16> LeadingBytes(const SortEntry& entry) {
  std::array<uint8_t, 16> bytes;
  for (size_t i = 0; i < 8; ++i) {
    bytes[i] = static_cast<uint8_t>(entry.first_word >> (56 - 8 * i));
    bytes[8 + i] = static_cast<uint8_t>(entry.second_word >> (56 - 8 * i));
  }
  return bytes;
}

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

// Sorts the `size` entries from `entries` on, whose images agree before
// byte `position` (from 0), in ascending order of their whole images:
// radix passes on the prefix bytes, each run of bytes they all share
// skipped in one step, then QuickSortRange's comparison sort (pivots from
// `random`) for small ranges and ranges whose prefixes are all equal.
// Ranges of cache size are moved to and fro through room of that size;
// larger ones are first partitioned in place.
void SortBucket(PseudoRandom& random, SortEntry* entries, int64_t size,
                int position);

}  // namespace vorplex
