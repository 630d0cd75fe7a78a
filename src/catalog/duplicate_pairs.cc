#include "catalog/duplicate_pairs.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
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

// The name's twelve bytes as a sort entry holds them: bytes 0 to 7 and 8 to
// 11 as words, the first byte highest.
struct NameWords {
  uint64_t leading;
  uint64_t trailing;  // below 2^32
};

NameWords WordsOf(std::span<const uint8_t> image) {
  static_assert(kFileNameField.offset == 0 && kFileNameField.length == 12);
  return {LoadBigEndian(image.data()),
          LoadBigEndian(image.data() + 4) & 0xffffffff};
}

// The name of an entry of the bucket of `first_byte`, whose words hold its
// bytes 1 to 12.
NameWords WordsOf(uint8_t first_byte, const SortEntry& entry) {
  return {uint64_t{first_byte} << 56 | entry.first_word >> 8,
          (entry.first_word & 0xff) << 24 | entry.second_word >> 40};
}

NameWords WordsOf(const SortedPairs::Member& member) {
  return WordsOf(member.first_byte, *member.entry);
}

// The high bit of each byte of `word` that is not a blank.
constexpr uint64_t NonBlankBytes(uint64_t word) {
  constexpr uint64_t kBlanks = 0x2020202020202020;
  constexpr uint64_t kLowBits = 0x7f7f7f7f7f7f7f7f;
  const uint64_t other = word ^ kBlanks;
  return (((other & kLowBits) + kLowBits) | other) & ~kLowBits;
}

// The length of the name with its trailing blanks left off, without a
// branch.
size_t TrimmedLength(const NameWords& name) {
  // The zero bytes above the trailing word's four are not blanks, so at
  // most four of its bytes count; the leading word's count only after all
  // four. A mark above the leading word's stands for its eight blanks.
  const auto trailing_blanks =
      static_cast<size_t>(std::countr_zero(NonBlankBytes(name.trailing))) / 8;
  const auto leading_blanks =
      static_cast<size_t>(std::countr_zero(NonBlankBytes(name.leading) >> 7 |
                                           uint64_t{1} << 63) +
                          1) /
      8;
  return kFileNameField.length - trailing_blanks -
         leading_blanks * (trailing_blanks / 4);
}

// The masks of the first `length` bytes of a name's two words.
struct BaseMasks {
  std::array<uint64_t, 10> leading;
  std::array<uint64_t, 10> trailing;
};
constexpr BaseMasks kBaseMasks = [] {
  BaseMasks masks{};
  for (size_t length = 0; length < 10; ++length) {
    for (size_t at = 0; at < length; ++at) {
      if (at < 8) {
        masks.leading[length] |= uint64_t{0xff} << (56 - 8 * at);
      } else {
        masks.trailing[length] |= uint64_t{0xff} << (24 - 8 * (at - 8));
      }
    }
  }
  return masks;
}();

// The name without its last three characters; a name of fewer than three
// characters (trailing blanks left off) is its own base name. Two names
// pair where their base names are equal.
class BaseName {
 public:
  explicit BaseName(const NameWords& name) {
    const size_t trimmed = TrimmedLength(name);
    const size_t length = trimmed - 3 * static_cast<size_t>(trimmed >= 3);
    leading_ = name.leading & kBaseMasks.leading[length];
    trailing_and_length_ =
        (name.trailing & kBaseMasks.trailing[length]) | uint64_t{length} << 32;
  }
  size_t length() const { return trailing_and_length_ >> 32; }
  bool operator==(const BaseName& other) const {
    return ((leading_ ^ other.leading_) |
            (trailing_and_length_ ^ other.trailing_and_length_)) == 0;
  }

 private:
  uint64_t leading_;              // the base's bytes, zero past its end
  uint64_t trailing_and_length_;  // the same of bytes 8 to 11; the length
};
static_assert(kFileNameField.length - 3 < 10);

// The character at `at` (below 10) of `name`.
uint8_t CharacterAt(const NameWords& name, size_t at) {
  return static_cast<uint8_t>(at < 8 ? name.leading >> (56 - 8 * at)
                                     : name.trailing >> (88 - 8 * at));
}

// The notes of a pair, by their numbers.
enum PairNoteNumber : uint8_t { kNoNote = 0, kSameDisk = 1, kArj = 2 };
constexpr std::array<std::string_view, 3> kPairNotes = {"", kSameDiskNote,
                                                        kArjNote};

// The note of two names that pair, whose base names are `length`
// characters long, and whose disk numbers agree or not; without a branch.
PairNoteNumber PairNote(const NameWords& name1, const NameWords& name2,
                        size_t length, bool same_disk) {
  const int arj = static_cast<int>(CharacterAt(name1, length) == 'A') &
                  static_cast<int>(CharacterAt(name2, length) == 'A');
  const int same = static_cast<int>(same_disk);
  return static_cast<PairNoteNumber>(same * kSameDisk +
                                     (arj & (1 - same)) * kArj);
}

// The note of the pair of `first` and `second`, whose base names are
// `length` characters long.
PairNoteNumber PairNote(const SortedPairs::Member& first,
                        const SortedPairs::Member& second, size_t length) {
  return PairNote(WordsOf(first), WordsOf(second), length,
                  first.disk_bytes == second.disk_bytes);
}

// The zero record after the last.
constexpr SortEntry kZeroEntry{0, 0};
constexpr SortedPairs::Member kZeroMember{0, &kZeroEntry, {0, 0}};

CatalogImage ImageOf(std::span<const uint8_t> bytes) {
  CatalogImage image;
  std::memcpy(image.data(), bytes.data(), image.size());
  return image;
}

// Tells `found` of the pair of neighbours at `image1` and `image2`, whose
// base names agree, copied and decoded into `pair`.
void TellPair(std::span<const uint8_t> image1, const NameWords& name1,
              std::span<const uint8_t> image2, const NameWords& name2,
              const BaseName& base, DuplicatePair& pair,
              const std::function<void(const DuplicatePair&)>& found) {
  pair.first = CatalogRecord::Decode(ImageOf(image1));
  pair.second = CatalogRecord::Decode(ImageOf(image2));
  pair.note =
      kPairNotes[PairNote(name1, name2, base.length(),
                          pair.first.disk_number == pair.second.disk_number)];
  found(pair);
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
  NameWords name1 = WordsOf(image1);
  BaseName base1(name1);
  for (int64_t record = 1; record <= count; ++record) {
    const std::span<const uint8_t> image2 = next();
    const NameWords name2 = WordsOf(image2);
    const BaseName base2(name2);
    if (base1 == base2) {
      TellPair(image1, name1, image2, name2, base1, pair, found);
    }
    image1 = image2;
    name1 = name2;
    base1 = base2;
  }
}

// Entries whose pairs are gathered without a branch before they join the
// bucket's.
constexpr size_t kFindRoom = 256;
// Pairs ahead of the one written whose entries are fetched.
constexpr ptrdiff_t kFetchAhead = 16;

// The bits below an entry's place in what FindPairs finds: the length of
// the pair's base name.
constexpr int kLengthBits = 4;

// Writes at `found` the places (from 0) of the entries `from` to `to` - 1
// of the bucket of `first_byte` that pair with the one before them, above
// kLengthBits bits of the length of their base name, and returns how many;
// `previous` is the base name of the entry before `from`, and becomes that
// of the entry `to` - 1.
size_t FindPairs(uint8_t first_byte, std::span<const SortEntry> entries,
                 size_t from, size_t to, BaseName& previous, uint64_t* found) {
  size_t count = 0;
  for (size_t at = from; at < to; ++at) {
    const BaseName current(WordsOf(first_byte, entries[at]));
    found[count] = at << kLengthBits | current.length();
    count += static_cast<size_t>(current == previous);
    previous = current;
  }
  return count;
}

// The place (from 0) in its bucket of the second entry of a pair that
// FindPairs found, and the length of their base names.
size_t SecondOf(uint64_t pair) { return pair >> kLengthBits; }
size_t LengthOf(uint64_t pair) { return pair & ((1 << kLengthBits) - 1); }

// The name and disk number of `member`, into `record`.
void DecodeMember(const SortedPairs::Member& member, CatalogRecord& record) {
  const NameWords name = WordsOf(member);
  record.DecodeLeadingWords(
      name.leading, name.trailing << 32 | uint64_t{member.disk_bytes[0]} << 24 |
                        uint64_t{member.disk_bytes[1]} << 16);
}

}  // namespace

void SortedPairs::Sorted(int place, uint8_t first_byte,
                         std::span<const SortEntry> entries) {
  Bucket& bucket = buckets_[static_cast<size_t>(place)];
  bucket.first_byte = first_byte;
  bucket.entries = entries;
  try {
    std::array<uint64_t, kFindRoom> found;
    BaseName previous(WordsOf(first_byte, entries[0]));
    for (size_t from = 1; from < entries.size(); from += found.size()) {
      const size_t count =
          FindPairs(first_byte, entries, from,
                    std::min(entries.size(), from + found.size()), previous,
                    found.data());
      bucket.pairs.insert(bucket.pairs.end(), found.begin(),
                          found.begin() + static_cast<ptrdiff_t>(count));
    }
    bucket.pair_disks.resize(2 * bucket.pairs.size());
  } catch (const std::bad_alloc&) {
    failed_ = true;
    bucket.pairs.clear();
  }
}

void SortedPairs::Written(int place, int64_t first,
                          std::span<const uint8_t> images) {
  // The entries hold no disk number: it is taken from the images as they
  // go out, and the one before a run's first is kept from the run before.
  Bucket& bucket = buckets_[static_cast<size_t>(place)];
  const auto count = images.size() / kCatalogRecordLength;
  if (count == 0) return;
  const auto disk_at = [&](size_t at) {
    std::array<uint8_t, 2> bytes;
    std::memcpy(bytes.data(),
                images.data() +
                    (at - static_cast<size_t>(first)) * kCatalogRecordLength +
                    kDiskNumberField.offset,
                bytes.size());
    return bytes;
  };
  const auto start = static_cast<size_t>(first);
  if (start == 0) bucket.first_disk = disk_at(0);
  const std::vector<uint64_t>& pairs = bucket.pairs;
  for (; bucket.disks_taken < pairs.size() &&
         SecondOf(pairs[bucket.disks_taken]) < start + count;
       ++bucket.disks_taken) {
    const size_t second = SecondOf(pairs[bucket.disks_taken]);
    bucket.pair_disks[2 * bucket.disks_taken] =
        second > start ? disk_at(second - 1) : bucket.last_disk;
    bucket.pair_disks[2 * bucket.disks_taken + 1] = disk_at(second);
  }
  bucket.last_disk = disk_at(start + count - 1);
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
    if (const BaseName base(WordsOf(first));
        last.has_value() && BaseName(WordsOf(*last)) == base) {
      bucket.pairs_with_before = last;
      bucket.note_with_before = PairNote(*last, first, base.length());
      ++pairs;
    }
    pairs += static_cast<int64_t>(bucket.pairs.size());
    last = Member{bucket.first_byte, &bucket.entries.back(), bucket.last_disk};
  }
  if (const BaseName base(WordsOf(kZeroMember));
      last.has_value() && BaseName(WordsOf(*last)) == base) {
    pairs_with_after_ = last;
    note_with_after_ = PairNote(*last, kZeroMember, base.length());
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
        tell(*bucket->pairs_with_before,
             Member{bucket->first_byte, &bucket->entries.front(),
                    bucket->first_disk},
             static_cast<PairNoteNumber>(bucket->note_with_before));
        if (++at == last) return;
      } else {
        --place;
      }
    }
    // The entries are long out of the cache: those of the pairs ahead are
    // fetched while this one is written.
    const SortEntry* const entries = bucket->entries.data();
    const std::vector<uint64_t>& pairs = bucket->pairs;
    for (auto pair = static_cast<size_t>(place);
         pair < pairs.size() && at < last; ++pair, ++at) {
      if (pair + kFetchAhead < pairs.size()) {
        const SortEntry* ahead = entries + SecondOf(pairs[pair + kFetchAhead]);
        __builtin_prefetch(ahead - 1);
        __builtin_prefetch(ahead);
      }
      const Member first_member{bucket->first_byte,
                                entries + SecondOf(pairs[pair]) - 1,
                                bucket->pair_disks[2 * pair]};
      const Member second_member{bucket->first_byte,
                                 entries + SecondOf(pairs[pair]),
                                 bucket->pair_disks[2 * pair + 1]};
      tell(first_member, second_member,
           PairNote(first_member, second_member, LengthOf(pairs[pair])));
    }
  }
  if (at < last) {
    tell(*pairs_with_after_, kZeroMember,
         static_cast<PairNoteNumber>(note_with_after_));
  }
}

bool SortedPairs::PutLines(const PairRunOutput& lines) {
  const int64_t pairs = CountPairs();
  if (pairs == 0) return true;
  const int64_t per_run = std::max<int64_t>(1, lines.run_pairs);
  const int64_t runs = (pairs - 1) / per_run + 1;
  const size_t out_room = static_cast<size_t>(per_run) * lines.room_per_pair;
  // Writes the lines of run `run` at `out` and returns their end. The
  // records of a pair hold only the name and disk number of its entries.
  const auto write_run = [&](int64_t run, char* out) {
    DuplicatePair pair;
    const int64_t first = run * per_run;
    int64_t item = first;
    PairsOf(
        first, std::min(pairs, first + per_run),
        [&](const Member& member1, const Member& member2, PairNoteNumber note) {
          DecodeMember(member1, pair.first);
          DecodeMember(member2, pair.second);
          pair.note = kPairNotes[note];
          out = lines.write(out, ++item, pair);
        });
    return out;
  };
  const auto put = [&](const char* start, const char* end) {
    return lines.put(std::string_view(start, static_cast<size_t>(end - start)));
  };
  int64_t put_runs = 0;
  // A thread pays for its start and the places of its runs only with
  // enough runs to write.
  constexpr int64_t kRunsEachThread = 64;
  const int threads = lines.threads != 0
                          ? lines.threads
                          : static_cast<int>(std::clamp<int64_t>(
                                runs / kRunsEachThread, 1, UsableCores()));
  if (runs > 1 && threads > 1) {
    const OrderedRunsEnd end = PutRunsInOrder(OrderedRuns{
        .runs = runs,
        .room_per_run = out_room,
        .write = [&](int64_t run, int64_t, char* out) -> char* {
          return write_run(run, out);
        },
        .put = lines.put,
        .threads = threads,
    });
    if (end.refused) return false;
    put_runs = end.put;  // the rest, where memory ran out, written here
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
