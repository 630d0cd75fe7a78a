#include "platform/drives/fat_reader.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <unordered_set>

#include "platform/base/numbered_error.h"
#include "platform/drives/fat_layout.h"

namespace vorplex {
namespace {

constexpr size_t kSlotSize = 32;
// No FAT directory holds more slots than this, so a longer root chain is
// damage and is not followed further.
constexpr uint64_t kMaxDirectorySlots = 65536;

constexpr uint8_t kEndMarker = 0x00;
constexpr uint8_t kDeletedMarker = 0xE5;
constexpr uint8_t kEscapedE5 = 0x05;
constexpr uint8_t kHidden = 0x02, kSystem = 0x04, kVolumeLabel = 0x08,
                  kDirectory = 0x10, kLongName = 0x0F;

// Reads a range that must lie inside the image.
void ReadInside(ImageSource& image, uint64_t offset, std::span<uint8_t> out) {
  if (offset > image.Size() || out.size() > image.Size() - offset) {
    RaiseError(57);
  }
  image.Read(offset, out);
}

// One text field of a slot without its trailing blanks; false when it holds
// a control byte.
bool TrimmedField(std::span<const uint8_t> field, std::string& text) {
  size_t length = field.size();
  while (length > 0 && field[length - 1] == ' ') --length;
  text.assign(field.begin(),
              field.begin() + static_cast<std::ptrdiff_t>(length));
  for (unsigned char c : text) {
    if (c < 0x20) return false;
  }
  return true;
}

// Collects the listed names slot by slot.
class RootListing {
 public:
  // Takes one slot; false once the end marker is reached.
  bool Take(std::span<const uint8_t> slot) {
    if (slot[0] == kEndMarker) return false;
    if (slot[0] == kDeletedMarker) return true;
    uint8_t attributes = slot[11];
    if ((attributes & 0x3F) == kLongName) return true;
    if ((attributes & (kHidden | kSystem | kVolumeLabel | kDirectory)) != 0) {
      return true;
    }
    std::array<uint8_t, 8> base_bytes;
    std::copy_n(slot.begin(), 8, base_bytes.begin());
    if (base_bytes[0] == kEscapedE5) base_bytes[0] = kDeletedMarker;
    std::string base, extension;
    if (!TrimmedField(base_bytes, base) ||
        !TrimmedField(slot.subspan(8, 3), extension) || base.empty()) {
      return true;  // a damaged slot names no file
    }
    std::string name = extension.empty() ? base : base + "." + extension;
    if (seen_.insert(name).second) names_.push_back(std::move(name));
    return true;
  }

  // Takes the slots of one piece of directory; false at the end marker.
  bool TakeAll(std::span<const uint8_t> bytes) {
    for (size_t at = 0; at + kSlotSize <= bytes.size(); at += kSlotSize) {
      if (!Take(bytes.subspan(at, kSlotSize))) return false;
    }
    return true;
  }

  std::vector<std::string> Names() && { return std::move(names_); }

 private:
  std::vector<std::string> names_;
  std::unordered_set<std::string> seen_;
};

void ReadFixedRoot(ImageSource& image, const FatLayout& layout,
                   RootListing& listing) {
  std::vector<uint8_t> sector(layout.bytes_per_sector);
  uint64_t remaining = uint64_t{layout.root_entries} * kSlotSize;
  for (uint64_t offset = layout.root_offset; remaining > 0;) {
    size_t piece = remaining < sector.size() ? remaining : sector.size();
    std::span<uint8_t> bytes(sector.data(), piece);
    ReadInside(image, offset, bytes);
    if (!listing.TakeAll(bytes)) return;
    offset += piece;
    remaining -= piece;
  }
}

uint32_t NextCluster(ImageSource& image, const FatLayout& layout,
                     uint32_t cluster) {
  std::array<uint8_t, 4> entry;
  ReadInside(image, layout.fat_offset + uint64_t{cluster} * 4, entry);
  uint32_t value =
      static_cast<uint32_t>(entry[0] | entry[1] << 8 | entry[2] << 16) |
      static_cast<uint32_t>(entry[3]) << 24;
  return value & 0x0FFFFFFF;
}

// Follows the root's cluster chain; a chain that comes back to a cluster
// already read ends there.
void ReadChainedRoot(ImageSource& image, const FatLayout& layout,
                     RootListing& listing) {
  std::vector<uint8_t> sector(layout.bytes_per_sector);
  uint64_t cluster_bytes =
      uint64_t{layout.bytes_per_sector} * layout.sectors_per_cluster;
  uint64_t slots_read = 0;
  std::unordered_set<uint32_t> visited;
  for (uint32_t cluster = layout.root_cluster;
       visited.insert(cluster).second;) {
    uint64_t start =
        layout.data_offset + (cluster - uint64_t{2}) * cluster_bytes;
    for (uint64_t at = 0; at < cluster_bytes; at += sector.size()) {
      ReadInside(image, start + at, sector);
      if (!listing.TakeAll(sector)) return;
    }
    slots_read += cluster_bytes / kSlotSize;
    if (slots_read >= kMaxDirectorySlots) return;
    uint32_t next = NextCluster(image, layout, cluster);
    if (next >= 0x0FFFFFF8) return;
    if (next < 2 || next > layout.cluster_count + uint64_t{1}) RaiseError(57);
    cluster = next;
  }
}

}  // namespace

std::vector<std::string> ReadFatRootDirectory(ImageSource& image) {
  FatLayout layout = ReadFatLayout(image);
  RootListing listing;
  if (layout.type == FatType::kFat32) {
    ReadChainedRoot(image, layout, listing);
  } else {
    ReadFixedRoot(image, layout, listing);
  }
  return std::move(listing).Names();
}

}  // namespace vorplex
