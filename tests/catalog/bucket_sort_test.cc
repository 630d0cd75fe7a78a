#include "catalog/bucket_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "catalog/records.h"

namespace vorplex::testing {
namespace {

// A bucket's images: `pattern`'s bytes where it has no '?', and bytes drawn
// from `alphabet` at its '?' and past its end.
struct BucketCase {
  std::string pattern;
  std::string alphabet;
};

std::vector<CatalogImage> BucketImages(const BucketCase& bucket, int64_t size,
                                       unsigned seed) {
  std::mt19937 generator(seed);
  std::vector<CatalogImage> images(static_cast<size_t>(size));
  for (CatalogImage& image : images) {
    for (size_t at = 0; at < image.size(); ++at) {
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
    {"MSAMENAM", std::string("\x00\x7f\x80\xff", 4)},
    // The whole prefix shared: only the image past it orders them.
    {"MSIXTEENSHAREDBY", "AB"},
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
      std::vector<CatalogImage> images =
          BucketImages(bucket, size, static_cast<unsigned>(size));
      SortArray entries;
      entries.reserve(images.size());
      for (const CatalogImage& image : images) {
        entries.push_back(MakeSortEntry(image.data()));
      }
      PseudoRandom random;
      SortBucket(random, entries.data(), size, 1);

      std::vector<CatalogImage> sorted;
      sorted.reserve(entries.size());
      for (const SortEntry& entry : entries) {
        CatalogImage image;
        std::copy_n(entry.image, image.size(), image.begin());
        sorted.push_back(image);
      }
      std::sort(images.begin(), images.end());
      EXPECT_TRUE(sorted == images);
    }
  }
}

TEST(NameOf, GivesTheImagesFirstTwelveBytes) {
  for (const BucketCase& bucket : kBuckets) {
    for (const CatalogImage& image : BucketImages(bucket, 4, 3)) {
      std::array<uint8_t, 12> name;
      std::copy_n(image.begin(), name.size(), name.begin());
      EXPECT_EQ(NameOf(MakeSortEntry(image.data())), name);
    }
  }
}

}  // namespace
}  // namespace vorplex::testing
