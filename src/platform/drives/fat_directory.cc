/*
 * Turns raw directory slots into DirectorySlot values and walks whole directories sector by
 * sector, handing the slots to a callback. Both walks pass their sectors through TakeSlots, which
 * answers false for an end marker as well as for a callback that wants no more, so either one ends
 * the walk. The root is read strictly and a bad link in its chain raises an error, while a folder
 * below it yields whatever can still be read.
 */
#include "platform/drives/fat_directory.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <vector>

#include "platform/base/numbered_error.h"

namespace vorplex {
namespace {

constexpr size_t kSlotSize = 32;
// No FAT directory holds more slots than this, so a longer chain is damage
// and is not followed further.
constexpr uint64_t kMaxDirectorySlots = 65536;

constexpr uint8_t kEndMarker = 0x00;
constexpr uint8_t kDeletedMarker = 0xE5;
constexpr uint8_t kEscapedE5 = 0x05;
constexpr uint8_t kVolumeLabel = 0x08, kDirectory = 0x10, kLongName = 0x0F;

uint32_t Le16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint32_t>(b[at] | b[at + 1] << 8);
}

// One text field of a slot without its trailing blanks; false when it holds
// a control byte.
bool TrimmedField(std::span<const uint8_t> field, std::string& text) {
  size_t length = field.size();
  while (length > 0 && field[length - 1] == ' ') --length;
  text.assign(field.begin(),
              field.begin() + static_cast<std::ptrdiff_t>(length));
  return std::none_of(text.begin(), text.end(),
                      [](unsigned char c) { return c < 0x20; });
}

// Gives the slots of `bytes` to `take`; false once it asks to stop or the
// end marker is reached.
bool TakeSlots(std::span<const uint8_t> bytes, FatType type,
               const std::function<bool(const DirectorySlot&)>& take) {
  // A tail shorter than one slot is left out, so the subspan never runs past the bytes.
  for (size_t at = 0; at + kSlotSize <= bytes.size(); at += kSlotSize) {
    DirectorySlot slot = ParseDirectorySlot(bytes.subspan(at, kSlotSize), type);
    if (slot.kind == DirectorySlot::Kind::kEnd || !take(slot)) return false;
  }
  return true;
}

}  // namespace

DirectorySlot ParseDirectorySlot(std::span<const uint8_t> bytes, FatType type) {
  DirectorySlot slot;
  if (bytes[0] == kEndMarker) {
    slot.kind = DirectorySlot::Kind::kEnd;
    return slot;
  }
  slot.attributes = bytes[11];
  // Must come before the label test, since 0x0F contains the label bit 0x08. The mask drops the
  // two top attribute bits, so 0x4F counts as a long-name piece too.
  if (bytes[0] == kDeletedMarker || (slot.attributes & 0x3F) == kLongName) {
    return slot;
  }
  if ((slot.attributes & kVolumeLabel) != 0) {
    if ((slot.attributes & kDirectory) == 0 &&
        TrimmedField(bytes.first(11), slot.name) && !slot.name.empty()) {
      slot.kind = DirectorySlot::Kind::kLabel;
    }
    return slot;
  }
  std::array<uint8_t, 8> base_bytes;
  std::copy_n(bytes.begin(), 8, base_bytes.begin());
  // Undone only after the deleted test above, else a file whose name really starts with 0xE5 would
  // be taken for a deleted one.
  if (base_bytes[0] == kEscapedE5) base_bytes[0] = kDeletedMarker;
  std::string base, extension;
  if (!TrimmedField(base_bytes, base) ||
      !TrimmedField(bytes.subspan(8, 3), extension) || base.empty()) {
    return slot;  // a damaged slot names nothing
  }
  slot.name = extension.empty() ? base : base + "." + extension;
  slot.kind = (slot.attributes & kDirectory) != 0 ? DirectorySlot::Kind::kFolder
                                                  : DirectorySlot::Kind::kFile;
  slot.first_cluster = Le16(bytes, 26);
  // With 0x0001 at 20 and 0x0002 at 26 the cluster is 0x00010002 on FAT32 and 2 elsewhere.
  if (type == FatType::kFat32) slot.first_cluster |= Le16(bytes, 20) << 16;
  slot.size = Le16(bytes, 28) | Le16(bytes, 30) << 16;
  slot.time = static_cast<uint16_t>(Le16(bytes, 22));
  slot.date = static_cast<uint16_t>(Le16(bytes, 24));
  return slot;
}

void ReadRootSlots(FatVolume& volume, FatTable& table,
                   const std::function<bool(const DirectorySlot&)>& take) {
  const FatLayout& layout = volume.layout();
  std::vector<uint8_t> sector(layout.bytes_per_sector);
  if (layout.type != FatType::kFat32) {
    // 224 entries make 7168 bytes, 14 sectors of 512; a count that does not fill its last sector
    // gives a shorter last piece.
    uint64_t remaining = uint64_t{layout.root_entries} * kSlotSize;
    for (uint64_t offset = layout.root_offset; remaining > 0;) {
      size_t piece = remaining < sector.size() ? remaining : sector.size();
      std::span<uint8_t> bytes(sector.data(), piece);
      volume.ReadMetadata(offset, bytes);
      if (!TakeSlots(bytes, layout.type, take)) return;
      offset += piece;
      remaining -= piece;
    }
    return;
  }
  uint64_t slots_read = 0;
  std::unordered_set<uint32_t> visited;
  // The insertion fails for a cluster already visited, which ends a looping chain without an
  // error.
  for (uint32_t cluster = layout.root_cluster;
       visited.insert(cluster).second;) {
    uint64_t start = volume.ClusterOffset(cluster);
    for (uint64_t at = 0; at < volume.ClusterBytes(); at += sector.size()) {
      volume.ReadMetadata(start + at, sector);
      if (!TakeSlots(sector, layout.type, take)) return;
    }
    slots_read += volume.ClusterBytes() / kSlotSize;
    // With clusters of 4096 bytes, 128 slots each, the walk stops after 512 clusters.
    if (slots_read >= kMaxDirectorySlots) return;
    uint32_t next = table.Entry(cluster);
    if (next == FatTable::kEndOfChain) return;
    if (!volume.IsDataCluster(next)) RaiseError(57);
    cluster = next;
  }
}

void ReadFolderSlots(FatVolume& volume, FatTable& table, uint32_t first_cluster,
                     std::vector<bool>& read,
                     const std::function<bool(const DirectorySlot&)>& take,
                     const std::function<void(uint64_t)>& unreadable) {
  const FatLayout& layout = volume.layout();
  std::vector<uint8_t> sector(layout.bytes_per_sector);
  uint64_t slots_read = 0;
  for (uint32_t cluster = first_cluster;
       volume.IsDataCluster(cluster) && !read[cluster];) {
    // Marked before its sectors are read, so the cluster counts as read even when the callback
    // stops the walk inside it.
    read[cluster] = true;
    uint64_t start = volume.ClusterOffset(cluster);
    for (uint64_t at = 0; at < volume.ClusterBytes(); at += sector.size()) {
      if (!volume.ReadData(start + at, sector)) {
        // The byte offset becomes a sector number of the medium: 16896 with sectors of 512 gives
        // 33.
        unreadable((start + at) / layout.bytes_per_sector);
        continue;
      }
      if (!TakeSlots(sector, layout.type, take)) return;
    }
    slots_read += volume.ClusterBytes() / kSlotSize;
    if (slots_read >= kMaxDirectorySlots) return;
    cluster = table.Entry(cluster);
  }
}

}  // namespace vorplex
