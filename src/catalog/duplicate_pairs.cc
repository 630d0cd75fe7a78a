#include "catalog/duplicate_pairs.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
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

  // From the name an entry of the bucket of `first_byte` holds, its words
  // high byte first.
  BaseName(uint8_t first_byte, const SortEntry& entry)
      : BaseName((__builtin_bswap64(entry.first_word) << 8) | first_byte,
                 (entry.first_word & 0xff) |
                     (__builtin_bswap64(entry.second_word) & 0xffffff) << 8) {}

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

// Writes the name and disk number of `member` over the start of `image`,
// whose other bytes stay zero.
void ShowImage(const SortedPairs::Member& member, CatalogImage& image) {
  static_assert(kFileNameField.offset == 0 &&
                kDiskNumberField.offset == kFileNameField.length);
  const std::array<uint8_t, 13> bytes =
      LeadingBytes(member.first_byte, *member.entry);
  std::copy_n(bytes.begin(), kFileNameField.length, image.begin());
  std::memcpy(image.data() + kDiskNumberField.offset, &member.disk_bytes,
              sizeof member.disk_bytes);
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

void SortedPairs::Sorted(int place, uint8_t first_byte,
                         std::span<const SortEntry> entries) {
  Bucket& bucket = buckets_[static_cast<size_t>(place)];
  bucket.first_byte = first_byte;
  bucket.entries = entries;
  try {
    BaseName previous(first_byte, entries[0]);
    for (size_t at = 1; at < entries.size(); ++at) {
      const BaseName current(first_byte, entries[at]);
      if (current == previous) {
        bucket.second_of_pair.push_back(static_cast<int64_t>(at));
      }
      previous = current;
    }
    bucket.pair_disks.resize(2 * bucket.second_of_pair.size());
  } catch (const std::bad_alloc&) {
    failed_ = true;
    bucket.second_of_pair.clear();
  }
}

void SortedPairs::Written(int place, int64_t first,
                          std::span<const uint8_t> images) {
  // The entries hold no disk number: it is taken from the images as they
  // go out, and the one before a run's first is kept from the run before.
  Bucket& bucket = buckets_[static_cast<size_t>(place)];
  const int64_t count =
      static_cast<int64_t>(images.size()) / kCatalogRecordLength;
  if (count == 0) return;
  const auto disk_at = [&](int64_t at) {
    std::array<uint8_t, 2> bytes;
    std::memcpy(bytes.data(),
                images.data() + (at - first) * kCatalogRecordLength +
                    kDiskNumberField.offset,
                bytes.size());
    return bytes;
  };
  if (first == 0) bucket.first_disk = disk_at(0);
  const std::vector<int64_t>& seconds = bucket.second_of_pair;
  for (; bucket.disks_taken < seconds.size() &&
         seconds[bucket.disks_taken] < first + count;
       ++bucket.disks_taken) {
    const int64_t second = seconds[bucket.disks_taken];
    bucket.pair_disks[2 * bucket.disks_taken] =
        second > first ? disk_at(second - 1) : bucket.last_disk;
    bucket.pair_disks[2 * bucket.disks_taken + 1] = disk_at(second);
  }
  bucket.last_disk = disk_at(first + count - 1);
}

void SortedPairs::Keep(SortedEntries sorted) {
  kept_.emplace(std::move(sorted));
}

bool SortedPairs::Complete() const { return kept_.has_value() && !failed_; }

int64_t SortedPairs::CountPairs() {
  int64_t pairs = 0;
  std::optional<Member> last;
  for (Bucket& bucket : buckets_) {
    bucket.first_pair = pairs;
    if (bucket.entries.empty()) continue;
    const Member first{bucket.first_byte, &bucket.entries.front(),
                       bucket.first_disk};
    if (last.has_value() && BaseName(last->first_byte, *last->entry) ==
                                BaseName(first.first_byte, *first.entry)) {
      bucket.pairs_with_before = last;
      ++pairs;
    }
    pairs += static_cast<int64_t>(bucket.second_of_pair.size());
    last = Member{bucket.first_byte, &bucket.entries.back(), bucket.last_disk};
  }
  if (last.has_value() &&
      BaseName(last->first_byte, *last->entry) == BaseName(0, 0)) {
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
    if (bucket->pairs_with_before.has_value()) {
      if (place == 0) {
        const Member front{bucket->first_byte, &bucket->entries.front(),
                           bucket->first_disk};
        tell(*bucket->pairs_with_before, &front);
        if (++at == last) return;
      } else {
        --place;
      }
    }
    const std::vector<int64_t>& seconds = bucket->second_of_pair;
    for (auto pair = static_cast<size_t>(place);
         pair < seconds.size() && at < last; ++pair, ++at) {
      const auto entry = static_cast<size_t>(seconds[pair]);
      const Member second{bucket->first_byte, &bucket->entries[entry],
                          bucket->pair_disks[2 * pair + 1]};
      tell(Member{bucket->first_byte, &bucket->entries[entry - 1],
                  bucket->pair_disks[2 * pair]},
           &second);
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
            [&](const Member& member1, const Member* member2) {
              ShowImage(member1, image1);
              if (member2 != nullptr) {
                ShowImage(*member2, image2);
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
