#include "catalog/duplicate_pairs.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "catalog/record_blocks.h"
#include "shell/file_table.h"

namespace vorplex {
namespace {

constexpr int kCatalogNumber = 1;
constexpr char kSameDiskNote[] = "POSSIBLE ERROR";
constexpr char kArjNote[] = "POSSIBLE ARJ FILE";

// Reads the eight bytes at `bytes` with the first one lowest.
uint64_t LoadLittleEndian(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    word = __builtin_bswap64(word);
  }
  return word;
}

// The high bit of each byte of `word` that is not a blank.
constexpr uint64_t NonBlankBytes(uint64_t word) {
  constexpr uint64_t kBlanks = 0x2020202020202020;
  constexpr uint64_t kLowBits = 0x7f7f7f7f7f7f7f7f;
  const uint64_t other = word ^ kBlanks;
  return (((other & kLowBits) + kLowBits) | other) & ~kLowBits;
}

// The bytes below `length` of an eight-byte word, `length` up to 8.
constexpr uint64_t FirstBytes(size_t length) {
  return length >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * length)) - 1;
}

// The name without its last three characters; a name of fewer than three
// characters (trailing blanks left off) is its own base name. The twelve
// bytes of the name are held as two words, so that two base names compare
// without a call.
struct BaseName {
  uint64_t low;   // the name's bytes 0 to 7
  uint64_t high;  // its bytes 8 to 11, above them four blanks
  size_t length;
  uint8_t after;  // the character after the base

  explicit BaseName(std::span<const uint8_t> image)
      : low(LoadLittleEndian(image.data())),
        high(LoadLittleEndian(image.data() + 4) >> 32 | uint64_t{0x20202020}
                                                            << 32) {
    static_assert(kFileNameField.offset == 0 && kFileNameField.length == 12);
    size_t trimmed = 0;
    if (const uint64_t marks = NonBlankBytes(high); marks != 0) {
      trimmed = 8 + static_cast<size_t>(std::bit_width(marks)) / 8;
    } else if (const uint64_t marks_low = NonBlankBytes(low); marks_low != 0) {
      trimmed = static_cast<size_t>(std::bit_width(marks_low)) / 8;
    }
    length = trimmed < 3 ? trimmed : trimmed - 3;
    after = static_cast<uint8_t>(length < 8 ? low >> (8 * length)
                                            : high >> (8 * (length - 8)));
  }

  bool operator==(const BaseName& other) const {
    return length == other.length &&
           ((low ^ other.low) & FirstBytes(length)) == 0 &&
           ((high ^ other.high) & FirstBytes(length > 8 ? length - 8 : 0)) == 0;
  }
};

CatalogImage ImageOf(std::span<const uint8_t> bytes) {
  CatalogImage image;
  std::memcpy(image.data(), bytes.data(), image.size());
  return image;
}

std::string_view PairNote(const CatalogRecord& first, const BaseName& base1,
                          const CatalogRecord& second, const BaseName& base2) {
  if (first.disk_number == second.disk_number) return kSameDiskNote;
  if (base1.after == 'A' && base2.after == 'A') return kArjNote;
  return {};
}

// Calls `found` for every pair of neighbours among `count` records and the
// zero record after them; `next` gives each record's bytes in turn, which
// stay valid until the call after the next one.
template <typename NextImage>
void ScanImages(int64_t count, NextImage next,
                const std::function<void(const DuplicatePair&)>& found) {
  // Only the records of a pair are copied and decoded; each record's base
  // name is found once.
  DuplicatePair pair;
  std::span<const uint8_t> image1 = next();
  BaseName base1(image1);
  for (int64_t record = 1; record <= count; ++record) {
    const std::span<const uint8_t> image2 = next();
    const BaseName base2(image2);
    if (base1 == base2) {
      pair.first = CatalogRecord::Decode(ImageOf(image1));
      pair.second = CatalogRecord::Decode(ImageOf(image2));
      pair.note = PairNote(pair.first, base1, pair.second, base2);
      found(pair);
    }
    image1 = image2;
    base1 = base2;
  }
}

}  // namespace

void ScanDuplicatePairs(
    FileTable& files, PairScanReads reads,
    const std::function<void(const DuplicatePair&)>& found) {
  files.Open(kCatalogNumber, kCatalogFile, kCatalogRecordLength);
  const int64_t count = RecordCount::Unrounded(files.Length(kCatalogNumber),
                                               kCatalogRecordLength);
  // The record after the last one reads as zero bytes (after those of a
  // part record) and so pairs with nothing. The records are scanned where
  // the host's cache holds them; where it cannot show them, they are read
  // in blocks.
  if (const RecordView view = reads == PairScanReads::kWhereCached
                                  ? files.ViewRecords(kCatalogNumber, count)
                                  : RecordView();
      !view.bytes().empty()) {
    CatalogImage after_last;
    files.ReadRecord(kCatalogNumber, count + 1, after_last);
    const uint8_t* at = view.bytes().data();
    const uint8_t* const end = at + view.bytes().size();
    ScanImages(
        count,
        [&] {
          if (at == end) return std::span<const uint8_t>(after_last);
          const std::span<const uint8_t> image(at, kCatalogRecordLength);
          at += kCatalogRecordLength;
          return image;
        },
        found);
    return;
  }
  RecordBlocks records(files, kCatalogNumber, kCatalogRecordLength, 1,
                       count + 1);
  // A block's bytes go when the next block is read: the two neighbours take
  // turns in two images of their own.
  std::array<CatalogImage, 2> images;
  size_t turn = 0;
  ScanImages(
      count,
      [&] {
        turn = 1 - turn;
        images[turn] = ImageOf(records.Next());
        return std::span<const uint8_t>(images[turn]);
      },
      found);
}

}  // namespace vorplex
