#include "catalog/bucket_sort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "catalog/records.h"

namespace vorplex {
namespace {

constexpr size_t kImageLength = kCatalogRecordLength;
// Ranges up to this size are sorted by insertion.
constexpr int64_t kInsertionLimit = 32;
// Ranges up to this size skip the radix passes.
constexpr int64_t kRadixLimit = 64;
// The position past the last byte of an image that its SortEntry holds.
constexpr int kPrefixBytes = 13;
// The largest range sorted by moving its entries to and fro through room
// of its size (1.5 MB); larger ones are partitioned in place until their
// parts are this small.
constexpr int64_t kMovedEntries = int64_t{1} << 16;

// Unsigned byte order of the images of `images` from one character
// position to the end: from the entries' words and then the images' bytes
// past them within a bucket, from the images alone otherwise.
class KeyOrder {
 public:
  // The whole images of one bucket, which share their first byte.
  static KeyOrder WithinBucket(const uint8_t* images) {
    return KeyOrder(images, 0, true);
  }
  // Any images, from `key_start` (from 1) on.
  static KeyOrder FromKeyStart(const uint8_t* images, int key_start) {
    return KeyOrder(images,
                    static_cast<size_t>(std::clamp(
                        key_start - 1, 0, static_cast<int>(kImageLength))),
                    false);
  }

  int Compare(const SortEntry& a, const SortEntry& b) const {
    if (within_bucket_) {
      if (a.first_word != b.first_word) {
        return a.first_word < b.first_word ? -1 : 1;
      }
      const uint64_t a_bytes = a.second_word >> 32;
      const uint64_t b_bytes = b.second_word >> 32;
      if (a_bytes != b_bytes) return a_bytes < b_bytes ? -1 : 1;
    }
    // A partition meets its pivot's own image: no need to fetch it.
    if (a.place() == b.place()) return 0;
    return std::memcmp(ImageOf(images_, a) + offset_,
                       ImageOf(images_, b) + offset_, kImageLength - offset_);
  }
  bool operator()(const SortEntry& a, const SortEntry& b) const {
    return Compare(a, b) < 0;
  }

 private:
  KeyOrder(const uint8_t* images, size_t offset, bool within_bucket)
      : images_(images),
        offset_(within_bucket ? kPrefixBytes : offset),
        within_bucket_(within_bucket) {}

  const uint8_t* images_;
  size_t offset_;
  bool within_bucket_;
};

void InsertionSort(SortEntry* array, int64_t first, int64_t last,
                   const KeyOrder& order) {
  for (int64_t i = first + 1; i <= last; ++i) {
    SortEntry entry = array[i];
    int64_t j = i;
    for (; j > first && order(entry, array[j - 1]); --j) {
      array[j] = array[j - 1];
    }
    array[j] = entry;
  }
}

void HeapSort(SortEntry* array, int64_t first, int64_t last,
              const KeyOrder& order) {
  SortEntry* begin = array + first;
  SortEntry* end = array + last + 1;
  std::make_heap(begin, end, order);
  std::sort_heap(begin, end, order);
}

int BitWidth(uint64_t n) { return static_cast<int>(std::bit_width(n)); }

// Sorts first to last; `budget` partitions may still be made before the
// rest is heap-sorted.
void SortRange(PseudoRandom& random, SortEntry* array, int64_t first,
               int64_t last, const KeyOrder& order, int budget) {
  while (last - first + 1 > kInsertionLimit) {
    if (budget-- == 0) {
      HeapSort(array, first, last, order);
      return;
    }
    const SortEntry pivot = array[RandomPivot(random, first, last)];
    // Three parts: [first, less) below the pivot, [less, i) equal to it,
    // (greater, last] above it.
    int64_t less = first;
    int64_t i = first;
    int64_t greater = last;
    while (i <= greater) {
      int c = order.Compare(array[i], pivot);
      if (c < 0) {
        std::swap(array[less++], array[i++]);
      } else if (c > 0) {
        std::swap(array[i], array[greater--]);
      } else {
        ++i;
      }
    }
    if (less - first < last - greater) {
      SortRange(random, array, first, less - 1, order, budget);
      first = greater + 1;
    } else {
      SortRange(random, array, greater + 1, last, order, budget);
      last = less - 1;
    }
  }
  if (first < last) InsertionSort(array, first, last, order);
}

// For each value of one prefix byte, a count of entries or a place.
using ByteCounts = std::array<int64_t, 256>;

// Reads prefix byte `position` (1 to 12) of an entry out of its words.
class PrefixByte {
 public:
  explicit PrefixByte(int position)
      : word_(position <= 8 ? &SortEntry::first_word : &SortEntry::second_word),
        shift_(56 - 8 * ((position - 1) % 8)) {}
  uint8_t operator()(const SortEntry& entry) const {
    return static_cast<uint8_t>(entry.*word_ >> shift_);
  }

 private:
  uint64_t SortEntry::*word_;
  int shift_;
};

// The second word's image bytes, without the place.
constexpr uint64_t kSecondWordBytes = ~uint64_t{0xffffffff};

// Counts into `counts` the values of the first prefix byte, from
// `position` on, in which the entries differ, and returns its position;
// kPrefixBytes when their prefixes are all equal. A run of shared bytes
// costs one pass, however long.
int CountFirstDifferingByte(const SortEntry* entries, int64_t size,
                            int position, ByteCounts& counts) {
  const uint64_t first_word = entries[0].first_word;
  const uint64_t second_word = entries[0].second_word & kSecondWordBytes;
  for (;;) {
    counts.fill(0);
    const PrefixByte byte(position);
    uint64_t first_differs = 0;
    uint64_t second_differs = 0;
    for (int64_t i = 0; i < size; ++i) {
      ++counts[byte(entries[i])];
      first_differs |= entries[i].first_word ^ first_word;
      second_differs |=
          (entries[i].second_word & kSecondWordBytes) ^ second_word;
    }
    if (counts[byte(entries[0])] != size) return position;
    if (first_differs != 0) {
      position = 1 + std::countl_zero(first_differs) / 8;
    } else if (second_differs != 0) {
      position = 9 + std::countl_zero(second_differs) / 8;
    } else {
      return kPrefixBytes;
    }
  }
}

// Where each byte value's part starts, from the counts.
ByteCounts Heads(const ByteCounts& counts) {
  ByteCounts heads;
  int64_t at = 0;
  for (size_t value = 0; value < counts.size(); ++value) {
    heads[value] = at;
    at += counts[value];
  }
  return heads;
}

// Sorts ranges of up to kMovedEntries by passes from one buffer to the
// other and back, larger ones first partitioned in place.
class RadixSorter {
 public:
  RadixSorter(PseudoRandom& random, int64_t room, const uint8_t* images)
      : random_(random),
        order_(KeyOrder::WithinBucket(images)),
        room_(std::make_unique_for_overwrite<SortEntry[]>(
            static_cast<size_t>(room))) {}

  void SortInPlace(SortEntry* entries, int64_t size, int position) {
    if (size <= kMovedEntries) {
      SortMoving(entries, room_.get(), size, position,
                 /*home_is_from=*/true);
      return;
    }
    ByteCounts counts;
    if (position < kPrefixBytes) {
      position = CountFirstDifferingByte(entries, size, position, counts);
    }
    if (position == kPrefixBytes) {
      CompareSort(entries, size);
      return;
    }
    PartitionInPlace(entries, counts, PrefixByte(position));
    int64_t start = 0;
    for (const int64_t count : counts) {
      if (count > 1) SortInPlace(entries + start, count, position + 1);
      start += count;
    }
  }

 private:
  // Sorts the entries of `from`, with `to` as room of the same size; they
  // end in `from` where `home_is_from`, else in `to`.
  void SortMoving(SortEntry* from, SortEntry* to, int64_t size, int position,
                  bool home_is_from) {
    ByteCounts counts;
    if (size > kRadixLimit && position < kPrefixBytes) {
      position = CountFirstDifferingByte(from, size, position, counts);
    }
    if (size <= kRadixLimit || position == kPrefixBytes) {
      CompareSort(from, size);
      if (!home_is_from) std::copy_n(from, size, to);
      return;
    }
    const PrefixByte byte(position);
    ByteCounts heads = Heads(counts);
    for (int64_t i = 0; i < size; ++i) to[heads[byte(from[i])]++] = from[i];
    int64_t start = 0;
    for (const int64_t count : counts) {
      if (count > 0) {
        SortMoving(to + start, from + start, count, position + 1,
                   !home_is_from);
      }
      start += count;
    }
  }

  // Swaps each entry into the part of its byte, round after round over
  // the parts not yet full: each entry of a part's unfinished range goes to
  // the next place of its own part, the swaps of one round independent of
  // each other.
  static void PartitionInPlace(SortEntry* entries, const ByteCounts& counts,
                               const PrefixByte& byte) {
    ByteCounts heads = Heads(counts);
    ByteCounts ends;
    std::array<uint8_t, 256> open;
    int opened = 0;
    for (size_t value = 0; value < counts.size(); ++value) {
      ends[value] = heads[value] + counts[value];
      if (counts[value] != 0) open[opened++] = static_cast<uint8_t>(value);
    }
    while (opened > 1) {
      int still = 0;
      for (int i = 0; i < opened; ++i) {
        const uint8_t part = open[i];
        const int64_t end = ends[part];
        for (int64_t at = heads[part]; at < end; ++at) {
          std::swap(entries[at], entries[heads[byte(entries[at])]++]);
        }
        if (heads[part] != end) open[still++] = part;
      }
      opened = still;
    }
  }

  void CompareSort(SortEntry* entries, int64_t size) {
    if (size < 2) return;
    SortRange(random_, entries, 0, size - 1, order_,
              2 * BitWidth(static_cast<uint64_t>(size)));
  }

  PseudoRandom& random_;
  KeyOrder order_;
  std::unique_ptr<SortEntry[]> room_;
};

}  // namespace

int64_t RandomPivot(PseudoRandom& random, int64_t first, int64_t last) {
  double r = random.Next();
  auto offset = static_cast<int64_t>(
      std::floor(r * static_cast<double>(last - first + 1)));
  return std::min(first + offset, last);
}

void QuickSortRange(PseudoRandom& random, SortArray& array, int64_t first,
                    int64_t last, int key_start, const uint8_t* images) {
  if (first >= last) return;
  const int budget = 2 * BitWidth(static_cast<uint64_t>(last - first + 1));
  SortRange(random, array.data(), first, last,
            KeyOrder::FromKeyStart(images, key_start), budget);
}

void SortBucket(PseudoRandom& random, SortEntry* entries, int64_t size,
                int position, const uint8_t* images) {
  if (size < 2) return;
  RadixSorter(random, std::min(size, kMovedEntries), images)
      .SortInPlace(entries, size, position);
}

}  // namespace vorplex
