#include "catalog/duplicate_pairs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "catalog/record_blocks.h"
#include "shell/file_table.h"

namespace vorplex {
namespace {

constexpr int kCatalogNumber = 1;
constexpr char kSameDiskNote[] = "POSSIBLE ERROR";
constexpr char kArjNote[] = "POSSIBLE ARJ FILE";

// The name without its last three characters; a name of fewer than three
// characters (trailing blanks left off) is its own base name.
struct BaseName {
  std::string_view text;
  uint8_t after;  // the character after the base

  explicit BaseName(std::span<const uint8_t> image) {
    std::string_view name = CatalogRecord::FileNameOf(image);
    size_t trimmed = name.size();
    while (trimmed > 0 && name[trimmed - 1] == ' ') --trimmed;
    size_t length = trimmed < 3 ? trimmed : trimmed - 3;
    text = name.substr(0, length);
    after = static_cast<uint8_t>(name[length]);
  }
};

CatalogImage ImageOf(std::span<const uint8_t> bytes) {
  CatalogImage image;
  std::copy(bytes.begin(), bytes.end(), image.begin());
  return image;
}

std::string_view PairNote(const CatalogRecord& first, const BaseName& base1,
                          const CatalogRecord& second, const BaseName& base2) {
  if (first.disk_number == second.disk_number) return kSameDiskNote;
  if (base1.after == 'A' && base2.after == 'A') return kArjNote;
  return {};
}

}  // namespace

void ScanDuplicatePairs(
    FileTable& files, const std::function<void(const DuplicatePair&)>& found) {
  files.Open(kCatalogNumber, kCatalogFile, kCatalogRecordLength);
  const int64_t count = RecordCount::Unrounded(files.Length(kCatalogNumber),
                                               kCatalogRecordLength);
  // The record after the last one reads as zero bytes and so pairs with
  // nothing.
  RecordBlocks records(files, kCatalogNumber, kCatalogRecordLength, 1,
                       count + 1);
  // Only the records of a pair are decoded. The two neighbours take turns
  // in two images, so that each record is copied and its base name found
  // once.
  DuplicatePair pair;
  std::array<CatalogImage, 2> images;
  size_t first = 0;
  images[first] = ImageOf(records.Next());
  BaseName base1(images[first]);
  for (int64_t record = 1; record <= count; ++record) {
    const size_t second = 1 - first;
    images[second] = ImageOf(records.Next());
    const BaseName base2(images[second]);
    if (base1.text == base2.text) {
      pair.first = CatalogRecord::Decode(images[first]);
      pair.second = CatalogRecord::Decode(images[second]);
      pair.note = PairNote(pair.first, base1, pair.second, base2);
      found(pair);
    }
    first = second;
    base1 = base2;
  }
}

}  // namespace vorplex
