#include "catalog/duplicate_pairs.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "catalog/block_pass.h"
#include "catalog/record_blocks.h"
#include "shell/file_table.h"

namespace vorplex {
namespace {

constexpr int kCatalogNumber = 1;
constexpr char kSameDiskNote[] = "POSSIBLE ERROR";
constexpr char kArjNote[] = "POSSIBLE ARJ FILE";
static_assert(kLongestPairNote == kArjNote &&
              sizeof kSameDiskNote <= sizeof kArjNote);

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
      : BaseName(LoadLittleEndian(image.data()),
                 LoadLittleEndian(image.data() + 4) >> 32) {}

  // From the name an entry holds, its words high byte first.
  explicit BaseName(const SortEntry& entry)
      : BaseName(__builtin_bswap64(entry.first_word),
                 __builtin_bswap64(entry.second_word) & 0xffffffff) {}

  // From the name's bytes 0 to 7 and 8 to 11, each first byte lowest.
  BaseName(uint64_t first_bytes, uint64_t last_bytes)
      : low(first_bytes), high(last_bytes | uint64_t{0x20202020} << 32) {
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

// Tells `found` of the pair of neighbours at `image1` and `image2`, whose
// base names agree, copied and decoded into `pair`.
void TellPair(std::span<const uint8_t> image1, const BaseName& base1,
              std::span<const uint8_t> image2, const BaseName& base2,
              DuplicatePair& pair,
              const std::function<void(const DuplicatePair&)>& found) {
  pair.first = CatalogRecord::Decode(ImageOf(image1));
  pair.second = CatalogRecord::Decode(ImageOf(image2));
  pair.note = PairNote(pair.first, base1, pair.second, base2);
  found(pair);
}

// Writes what an entry shows of its image, the name and disk number, over
// the start of `image`, whose other bytes stay zero.
void ShowImage(const SortEntry& entry, CatalogImage& image) {
  static_assert(kFileNameField.offset == 0 &&
                kDiskNumberField.offset + kDiskNumberField.length <= 16);
  const std::array<uint8_t, 16> bytes = LeadingBytes(entry);
  std::copy_n(bytes.begin(), kDiskNumberField.offset + kDiskNumberField.length,
              image.begin());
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
    if (base1 == base2) TellPair(image1, base1, image2, base2, pair, found);
    image1 = image2;
    base1 = base2;
  }
}

// Runs of pairs written ahead of the next one put, for each thread.
constexpr int kRunsPerThread = 3;

}  // namespace

void SortedPairs::Sorted(int place, std::span<const SortEntry> entries) {
  Bucket& bucket = buckets_[static_cast<size_t>(place)];
  bucket.entries = entries;
  try {
    BaseName previous(entries[0]);
    for (size_t at = 1; at < entries.size(); ++at) {
      const BaseName current(entries[at]);
      if (current == previous) {
        bucket.second_of_pair.push_back(static_cast<int64_t>(at));
      }
      previous = current;
    }
  } catch (const std::bad_alloc&) {
    failed_ = true;
  }
}

void SortedPairs::Keep(SortedEntries sorted) {
  kept_.emplace(std::move(sorted));
}

bool SortedPairs::Complete() const { return kept_.has_value() && !failed_; }

int64_t SortedPairs::CountPairs() {
  int64_t pairs = 0;
  const SortEntry* last = nullptr;
  for (Bucket& bucket : buckets_) {
    bucket.first_pair = pairs;
    if (bucket.entries.empty()) continue;
    const SortEntry& first = bucket.entries.front();
    if (last != nullptr && BaseName(*last) == BaseName(first)) {
      bucket.pairs_with_before = last;
      ++pairs;
    }
    pairs += static_cast<int64_t>(bucket.second_of_pair.size());
    last = &bucket.entries.back();
  }
  if (last != nullptr && BaseName(*last) == BaseName(0, 0)) {
    pairs_with_after_ = last;
    ++pairs;
  }
  return pairs;
}

template <typename Tell>
void SortedPairs::PairsOf(int64_t first, int64_t last, Tell tell) const {
  // The bucket of pair `first`: the last that starts at or before it.
  auto bucket = std::upper_bound(
      buckets_.begin(), buckets_.end(), first,
      [](int64_t pair, const Bucket& b) { return pair < b.first_pair; });
  int64_t at = first;
  for (--bucket; bucket != buckets_.end() && at < last; ++bucket) {
    int64_t place = at - bucket->first_pair;
    if (bucket->pairs_with_before != nullptr) {
      if (place == 0) {
        tell(*bucket->pairs_with_before, &bucket->entries.front());
        if (++at == last) return;
      } else {
        --place;
      }
    }
    const std::vector<int64_t>& seconds = bucket->second_of_pair;
    for (auto second = seconds.begin() + place;
         second != seconds.end() && at < last; ++second, ++at) {
      const auto entry = static_cast<size_t>(*second);
      tell(bucket->entries[entry - 1], &bucket->entries[entry]);
    }
  }
  if (at < last) tell(*pairs_with_after_, nullptr);
}

bool SortedPairs::PutLines(const PairRunOutput& lines) {
  const int64_t pairs = CountPairs();
  if (pairs == 0) return true;
  const int64_t per_run = std::max<int64_t>(1, lines.run_pairs);
  const int64_t runs = (pairs - 1) / per_run + 1;
  const size_t out_room = static_cast<size_t>(per_run) * lines.room_per_pair;
  // Writes the lines of run `run` at `out` and returns their end.
  const auto write_run = [&](int64_t run, char* out) {
    DuplicatePair pair;
    CatalogImage image1{};
    CatalogImage image2{};
    const int64_t first = run * per_run;
    int64_t item = first;
    PairsOf(first, std::min(pairs, first + per_run),
            [&](const SortEntry& entry1, const SortEntry* entry2) {
              ShowImage(entry1, image1);
              if (entry2 != nullptr) {
                ShowImage(*entry2, image2);
              } else {
                image2.fill(0);
              }
              pair.first = CatalogRecord::Decode(image1);
              pair.second = CatalogRecord::Decode(image2);
              pair.note = PairNote(pair.first, BaseName(image1), pair.second,
                                   BaseName(image2));
              out = lines.write(out, ++item, pair);
            });
    return out;
  };
  const auto put = [&](const char* start, const char* end) {
    return lines.put(std::string_view(start, static_cast<size_t>(end - start)));
  };
  int64_t put_runs = 0;
  const int threads = lines.threads != 0 ? lines.threads : UsableCores();
  if (runs > 1 && threads > 1) {
    // The place of one run of a ring: what its pairs became, left unfilled
    // so that only the bytes used are touched.
    struct RunSlot {
      std::unique_ptr<char[]> out;
      const char* end = nullptr;
    };
    std::vector<RunSlot> slots(static_cast<size_t>(threads * kRunsPerThread));
    const auto ring = static_cast<int64_t>(slots.size());
    bool refused = false;
    const BlockPassEnd end = RunBlockPass(BlockPass{
        .blocks = runs,
        .work =
            [&](int64_t run) {
              RunSlot& slot = slots[static_cast<size_t>(run % ring)];
              try {
                if (!slot.out) {
                  slot.out = std::make_unique_for_overwrite<char[]>(out_room);
                }
              } catch (const std::bad_alloc&) {
                return false;  // written on the calling thread
              }
              slot.end = write_run(run, slot.out.get());
              return true;
            },
        .hand_on =
            [&](int64_t run) {
              const RunSlot& slot = slots[static_cast<size_t>(run % ring)];
              refused = !put(slot.out.get(), slot.end);
              return !refused;
            },
        .most_ahead = ring,
        .threads = threads,
    });
    if (refused) return false;
    put_runs = end.handed_on;
  }
  if (put_runs == runs) return true;
  const auto out = std::make_unique_for_overwrite<char[]>(out_room);
  for (int64_t run = put_runs; run < runs; ++run) {
    if (!put(out.get(), write_run(run, out.get()))) return false;
  }
  return true;
}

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
