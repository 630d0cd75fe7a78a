#include "catalog/bucket_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "catalog/records.h"

namespace vorplex::testing {
namespace {

// A bucket's images: `pattern`'s bytes where it has no '?', bytes drawn
// from `alphabet` at its '?' and on past its end up to kDrawnBytes (some
// way past the entries' prefixes), then blanks.
struct BucketCase {
  std::string pattern;
  std::string alphabet;
};

constexpr size_t kDrawnBytes = 24;

std::vector<CatalogImage> BucketImages(const BucketCase& bucket, int64_t size,
                                       unsigned seed) {
  std::mt19937 generator(seed);
  std::vector<CatalogImage> images(static_cast<size_t>(size));
  for (CatalogImage& image : images) {
    image.fill(' ');
    for (size_t at = 0; at < std::max(kDrawnBytes, bucket.pattern.size());
         ++at) {
      const bool drawn =
          at >= bucket.pattern.size() || bucket.pattern[at] == '?';
      image[at] = static_cast<uint8_t>(
          drawn ? bucket.alphabet[generator() % bucket.alphabet.size()]
                : bucket.pattern[at]);
    }
  }
  return images;
}

std::string AllBytes() {
  std::string bytes;
  for (int code = 0; code < 256; ++code) bytes += static_cast<char>(code);
  return bytes;
}

const BucketCase kBuckets[] = {
    // Every byte value, those from 0x80 up included, after the first byte.
    {"M", AllBytes()},
    // A common syllable, then characters of a name.
    {"MDOOM", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"},
    // A run shared by each part of the first split, ties deep down.
    {"M?SYLL?", "AB"},
    // The first prefix word shared, then bytes at both ends of the
    // unsigned range.
    {"MSAMENAME", std::string("\x00\x7f\x80\xff", 4)},
    // The whole prefix shared: only the image past it orders them.
    {"MTHIRTEENBYTE", "AB"},
    // Every image the same.
    {std::string(kCatalogRecordLength, 'M'), "M"},
};

// Below and above the insertion sort's, the radix passes' and the moved
// ranges' limits, and a bucket partitioned in place at two levels.
const int64_t kSizes[] = {32, 33, 64, 65, 65536, 65537, 140000};

TEST(SortBucket, SortsEveryBucketOfEverySizeOnTheWholeImage) {
  for (const BucketCase& bucket : kBuckets) {
    for (const int64_t size : kSizes) {
      SCOPED_TRACE(bucket.pattern + " × " + std::to_string(size));
      const std::vector<CatalogImage> images =
          BucketImages(bucket, size, static_cast<unsigned>(size));
      static_assert(sizeof(CatalogImage) == kCatalogRecordLength);
      const uint8_t* const bytes = images.front().data();
      SortArray entries;
      entries.reserve(images.size());
      for (size_t place = 0; place < images.size(); ++place) {
        entries.push_back(MakeSortEntry(bytes, static_cast<uint32_t>(place)));
      }
      PseudoRandom random;
      SortBucket(random, entries.data(), size, 1, bytes);

      // Every image once, in ascending order of its bytes.
      std::vector<uint32_t> held;
      for (const SortEntry& entry : entries) held.push_back(entry.place());
      std::sort(held.begin(), held.end());
      EXPECT_TRUE(std::adjacent_find(held.begin(), held.end()) == held.end());
      EXPECT_EQ(held.front(), 0u);
      EXPECT_EQ(held.back(), static_cast<uint32_t>(size - 1));
      EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                                 [&](const SortEntry& a, const SortEntry& b) {
                                   return std::memcmp(ImageOf(bytes, a),
                                                      ImageOf(bytes, b),
                                                      kCatalogRecordLength) < 0;
                                 }));
    }
  }
}

}  // namespace
}  // namespace vorplex::testing
