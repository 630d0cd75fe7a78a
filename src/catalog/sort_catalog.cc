#include "catalog/sort_catalog.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "catalog/block_pass.h"
#include "catalog/bucket_sort.h"
#include "catalog/record_block_writer.h"
#include "catalog/records.h"
#include "shell/file_table.h"

namespace vorplex {
namespace {

constexpr int kCatalogNumber = 1;
constexpr int kOutputNumber = 2;
constexpr size_t kImageLength = kCatalogRecordLength;
// Records moved per file read.
constexpr int64_t kBlockRecords = 4096;
// How many entries ahead the gather of sorted images fetches.
constexpr int64_t kGatherAhead = 64;
// The buckets whose progress is shown: '!' to 'Z'.
constexpr int kFirstShownBucket = 33;
constexpr int kLastShownBucket = 90;

// '!' to 'Z' first, then the bytes above 'Z' and last those below '!', so
// every record has a bucket.
std::array<uint8_t, 256> BucketOrder() {
  std::array<uint8_t, 256> order{};
  size_t at = 0;
  for (int code = kFirstShownBucket; code <= 255; ++code) {
    order[at++] = static_cast<uint8_t>(code);
  }
  for (int code = 0; code < kFirstShownBucket; ++code) {
    order[at++] = static_cast<uint8_t>(code);
  }
  return order;
}

// Room for `count` elements, left unset. Its pages come in the host's
// small units: large ones, where the host must first find or clear them,
// cost the sort more than the faults they save.
template <typename Element>
std::unique_ptr<Element[]> RoomFor(int64_t count) {
  return std::make_unique_for_overwrite<Element[]>(static_cast<size_t>(count));
}

// For each first byte, a count of records or a place in the sorted array.
using ByteCounts = std::array<int64_t, 256>;

// The records of one block of the catalogue, as they are read and laid out.
class CatalogBlocks {
 public:
  CatalogBlocks(const uint8_t* bytes, int64_t count)
      : bytes_(bytes),
        count_(count),
        blocks_(static_cast<int>((count + kBlockRecords - 1) / kBlockRecords)) {
  }
  int blocks() const { return blocks_; }
  int64_t FirstOf(int block) const {
    return int64_t{block} * kBlockRecords + 1;
  }
  // Where the block's bytes start and how many there are.
  size_t OffsetOf(int block) const {
    return static_cast<size_t>(FirstOf(block) - 1) * kImageLength;
  }
  size_t LengthOf(int block) const {
    return static_cast<size_t>(
               std::min(kBlockRecords, count_ - FirstOf(block) + 1)) *
           kImageLength;
  }
  std::span<const uint8_t> Bytes(int block) const {
    return {bytes_ + OffsetOf(block), LengthOf(block)};
  }
  // How many records of the block each first byte starts.
  ByteCounts Count(int block) const {
    ByteCounts counts{};
    const std::span<const uint8_t> bytes = Bytes(block);
    for (size_t at = 0; at < bytes.size(); at += kImageLength) {
      ++counts[bytes[at]];
    }
    return counts;
  }

 private:
  const uint8_t* bytes_;
  int64_t count_;
  int blocks_;
};

// Counts each block's first bytes into `counts`, on worker threads where
// the pass is long enough. Where `room` is given, the blocks' records of
// file 1 are first read into it, the blocks of `blocks`, on workers where
// the host reads the file from several at once; from a block whose read
// failed on a worker on, the reads are made through the traps.
void ReadCatalogImages(FileTable& files, const CatalogBlocks& blocks,
                       uint8_t* room, int64_t records,
                       std::vector<ByteCounts>& counts) {
  counts.assign(static_cast<size_t>(blocks.blocks()), ByteCounts{});
  const auto room_of = [&](int block) {
    return std::span<uint8_t>(room + blocks.OffsetOf(block),
                              blocks.LengthOf(block));
  };
  int64_t read = 0;
  const int threads = ThreadsForPass(files, records, /*reads=*/room != nullptr);
  if (threads != 1) {
    read = RunBlockPass(BlockPass{
                            .blocks = blocks.blocks(),
                            .work =
                                [&](int64_t block) {
                                  const int at = static_cast<int>(block);
                                  if (room != nullptr &&
                                      !files.TryReadRecord(kCatalogNumber,
                                                           blocks.FirstOf(at),
                                                           room_of(at))) {
                                    return false;
                                  }
                                  counts[static_cast<size_t>(block)] =
                                      blocks.Count(at);
                                  return true;
                                },
                            .threads = threads,
                        })
               .handed_on;
  }
  for (auto block = static_cast<int>(read); block < blocks.blocks(); ++block) {
    if (room != nullptr) {
      files.ReadRecord(kCatalogNumber, blocks.FirstOf(block), room_of(block));
    }
    counts[static_cast<size_t>(block)] = blocks.Count(block);
  }
}

// Gathers the images of `images` at positions first to last - 1 into
// `output`, the bucket at `place` of the order, and tells `sorted` of each
// run of them before it goes out.
void WriteImages(const SortEntry* array, const uint8_t* images, int64_t first,
                 int64_t last, int place, RecordBlockWriter& output,
                 SortedBuckets* sorted) {
  for (int64_t at = first; at < last;) {
    if (output.records_free() == 0) output.Flush();
    const int64_t run_first = at;
    const size_t run_start = output.gathered().size();
    const int64_t run_end =
        std::min(last, at + static_cast<int64_t>(output.records_free()));
    for (; at < run_end; ++at) {
      // The images lie scattered over the catalogue: fetch ahead.
      if (at + kGatherAhead < last) {
        const uint8_t* ahead = ImageOf(images, array[at + kGatherAhead]);
        __builtin_prefetch(ahead);
        __builtin_prefetch(ahead + kImageLength - 1);
      }
      output.Add(
          std::span<const uint8_t>(ImageOf(images, array[at]), kImageLength));
    }
    if (sorted != nullptr) {
      sorted->Written(place, run_first - first,
                      output.gathered().subspan(run_start));
    }
  }
}

}  // namespace

SortedEntries SortCatalog(FileTable& files, const PseudoRandom& random,
                          SortProgress& progress, SortedBuckets* sorted) {
  files.Open(kCatalogNumber, kCatalogFile, kCatalogRecordLength);
  files.OpenEmpty(kOutputNumber, kSortOutputFile, kCatalogRecordLength);
  const int64_t count = RecordCount::Unrounded(files.Length(kCatalogNumber),
                                               kCatalogRecordLength);
  // The records are sorted where the host's cache holds them; where it
  // cannot show them, they are read into memory of the sort's own.
  const RecordView view = files.ViewRecords(kCatalogNumber, count);
  std::unique_ptr<uint8_t[]> read_in;
  if (view.bytes().empty()) {
    read_in = RoomFor<uint8_t>(count * static_cast<int64_t>(kImageLength));
  }
  const CatalogBlocks blocks(
      read_in != nullptr ? read_in.get() : view.bytes().data(), count);
  std::vector<ByteCounts> places;
  ReadCatalogImages(files, blocks, read_in.get(), count, places);
  ByteCounts sizes{};
  for (const ByteCounts& counts : places) {
    for (size_t byte = 0; byte < sizes.size(); ++byte) {
      sizes[byte] += counts[byte];
    }
  }

  // Lay the records out bucket after bucket, each block's records of a
  // bucket after those of the blocks before it, the blocks on workers.
  const std::array<uint8_t, 256> order = BucketOrder();
  ByteCounts starts{};
  int64_t next = 0;
  for (uint8_t bucket : order) {
    starts[bucket] = next;
    next += sizes[bucket];
  }
  ByteCounts fill = starts;
  for (ByteCounts& place : places) {
    for (size_t byte = 0; byte < fill.size(); ++byte) {
      const int64_t records = place[byte];
      place[byte] = fill[byte];
      fill[byte] += records;
    }
  }
  // An entry's place among the images is 32 bits wide.
  if (count > kMostSortEntries) throw std::bad_alloc();
  std::unique_ptr<SortEntry[]> array = RoomFor<SortEntry>(count);
  const uint8_t* const images =
      read_in != nullptr ? read_in.get() : view.bytes().data();
  const int threads = ThreadsForPass(files, count, /*reads=*/false);
  RunBlockPass(BlockPass{
      .blocks = blocks.blocks(),
      .work =
          [&](int64_t block) {
            ByteCounts& place = places[static_cast<size_t>(block)];
            const std::span<const uint8_t> bytes =
                blocks.Bytes(static_cast<int>(block));
            auto record = static_cast<uint32_t>(
                blocks.FirstOf(static_cast<int>(block)) - 1);
            for (size_t at = 0; at < bytes.size(); at += kImageLength) {
              array[place[bytes[at]]++] = MakeSortEntry(images, record++);
            }
            return true;
          },
      .threads = threads,
  });

  // Every bucket draws its pivots from its own copy of `random`, so the
  // order of the work never changes a draw; the buckets are written in
  // order as they are sorted.
  RecordBlockWriter output(files, kOutputNumber, kCatalogRecordLength);
  const auto shown = [&](int64_t index) {
    const uint8_t bucket = order[static_cast<size_t>(index)];
    return bucket >= kFirstShownBucket && bucket <= kLastShownBucket;
  };
  RunBlockPass(BlockPass{
      .blocks = static_cast<int64_t>(order.size()),
      .work =
          [&](int64_t index) {
            const uint8_t bucket = order[static_cast<size_t>(index)];
            if (sizes[bucket] == 0) return true;
            if (sizes[bucket] > 1) {
              PseudoRandom pivots = random;
              // Every image of a bucket has the same first byte.
              SortBucket(pivots, array.get() + starts[bucket], sizes[bucket], 1,
                         images);
            }
            if (sorted != nullptr) {
              sorted->Sorted(static_cast<int>(index), bucket,
                             {array.get() + starts[bucket],
                              static_cast<size_t>(sizes[bucket])});
            }
            return true;
          },
      // The searching message stands while a pass reads records, so an
      // empty catalogue never shows it.
      .awaiting =
          [&](int64_t index) {
            if (shown(index) && count > 0) {
              progress.Searching(order[static_cast<size_t>(index)]);
            }
          },
      .hand_on =
          [&](int64_t index) {
            if (shown(index)) progress.Sorted();
            const uint8_t bucket = order[static_cast<size_t>(index)];
            const int64_t first = starts[bucket];
            WriteImages(array.get(), images, first, first + sizes[bucket],
                        static_cast<int>(index), output, sorted);
            output.Flush();
            files.StartWriteback(kOutputNumber);
            return true;
          },
      .threads = threads,
  });
  files.CloseAll();
  return SortedEntries(std::move(array));
}

}  // namespace vorplex
