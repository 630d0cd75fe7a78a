// The pair scan of the duplicate finder: neighbouring records of the
// catalogue whose names agree but for their last three characters.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "catalog/records.h"
#include "catalog/sort_catalog.h"

namespace vorplex {

class FileTable;

// The longest note of a pair.
inline constexpr std::string_view kLongestPairNote = "POSSIBLE ARJ FILE";

struct DuplicatePair {
  CatalogRecord first;
  CatalogRecord second;
  // "POSSIBLE ERROR" for two records of one disk, "POSSIBLE ARJ FILE" for
  // two names whose base is followed by 'A'; empty otherwise.
  std::string_view note;
};

// How the scan reads the catalogue: where the host's cache holds it (the
// quickest, for a scan that runs through), or in blocks, for a scan that
// waits between pairs: a catalogue cut short by another program during a
// wait then reads as zero bytes rather than faulting a view.
enum class PairScanReads { kWhereCached, kInBlocks };

// Opens the catalogue as file 1 and calls `found` for every pair, in
// catalogue order; the files stay open.
void ScanDuplicatePairs(FileTable& files, PairScanReads reads,
                        const std::function<void(const DuplicatePair&)>& found);

// What SortedPairs::PutLines makes of the pairs.
struct PairRunOutput {
  int64_t run_pairs;     // the pairs of a run, at most
  size_t room_per_pair;  // the bytes `write` may write for a pair
  // Writes the line of `pair`, numbered `item` (from 1), at `out` and
  // returns its end; called on any thread, on several at once.
  std::function<char*(char* out, int64_t item, const DuplicatePair& pair)>
      write;
  // Hands on the lines of one run; called for run after run in order, on
  // the calling thread. False stops the pass.
  std::function<bool(std::string_view lines)> put;
  // The threads that write, the calling one included; 0 to let the runs and
  // the cores decide.
  int threads = 0;
};

// The pairs of a catalogue found as it is sorted, from the bytes its sort
// entries hold, so that the sorted copy need not be read again: each
// bucket's pairs on the worker that sorted it, those across buckets and
// with the zero record after the last in catalogue order.
class SortedPairs : public SortedBuckets {
 public:
  // One record of a pair: the entry, the first byte of its bucket and the
  // bytes of its disk number.
  struct Member {
    uint8_t first_byte;
    const SortEntry* entry;
    std::array<uint8_t, 2> disk_bytes;
  };

  void Sorted(int place, uint8_t first_byte,
              std::span<const SortEntry> entries) override;
  void Written(int place, int64_t first,
               std::span<const uint8_t> images) override;
  // Takes what the finished sort leaves.
  void Keep(SortedEntries sorted);
  // Whether the sort finished and every pair was kept: else the pairs must
  // come from a scan of the sorted copy.
  bool Complete() const;
  // Makes the lines of every pair of the sorted catalogue, the pairs and
  // their order those of ScanDuplicatePairs over the sorted copy, in runs
  // written on worker threads where there are enough of them. Each record
  // of a pair is decoded from its name and disk number alone, its other
  // fields zero bytes. False when `put` stopped the pass.
  bool PutLines(const PairRunOutput& lines);

 private:
  struct Bucket {
    uint8_t first_byte = 0;
    std::span<const SortEntry> entries;
    // Each entry of the bucket that pairs with the one before it: its place
    // (from 0) above the length of the pair's base names.
    std::vector<uint64_t> pairs;
    // The disk numbers' bytes of each pair's two entries, in turn.
    std::vector<std::array<uint8_t, 2>> pair_disks;
    std::array<uint8_t, 2> first_disk{};  // of the first entry
    // Of the last entry, once all are written; of the last written before.
    std::array<uint8_t, 2> last_disk{};
    size_t disks_taken = 0;  // the pairs whose disk numbers are in
    // Where the bucket's first entry pairs with the last of the bucket
    // before it, that entry, and the number of the pair's note.
    std::optional<Member> pairs_with_before;
    uint8_t note_with_before = 0;
    int64_t first_pair = 0;  // the number (from 0) of its first pair
  };
  // Counts the pairs and finds those across buckets; returns the count.
  int64_t CountPairs();
  // Tells `tell` of pairs `first` to `last` - 1 in order.
  template <typename Tell>
  void PairsOf(int64_t first, int64_t last, Tell tell) const;

  std::array<Bucket, 256> buckets_;
  // The last entry of all, where it pairs with the zero record after it.
  std::optional<Member> pairs_with_after_;
  uint8_t note_with_after_ = 0;
  std::atomic<bool> failed_ = false;
  std::optional<SortedEntries> kept_;
};

}  // namespace vorplex
