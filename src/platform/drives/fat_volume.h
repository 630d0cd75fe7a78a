// The parts of a FAT volume read sector by sector, the image taken as
// hostile input: nothing is read outside it, and a sector an imager filled
// with its bad-sector filler counts as unreadable.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/drives/fat_layout.h"
#include "platform/drives/image_source.h"

namespace vorplex {

class FatVolume {
 public:
  // Reads the layout: raises 57 or 72 as ReadFatLayout does.
  explicit FatVolume(ImageSource& image);

  const FatLayout& layout() const { return layout_; }
  ImageSource& image() { return image_; }
  uint64_t ClusterBytes() const {
    return uint64_t{layout_.bytes_per_sector} * layout_.sectors_per_cluster;
  }
  bool IsDataCluster(uint32_t cluster) const {
    return cluster >= 2 && cluster <= layout_.cluster_count + uint64_t{1};
  }
  uint64_t ClusterOffset(uint32_t cluster) const {
    return layout_.data_offset + (cluster - uint64_t{2}) * ClusterBytes();
  }

  // Reads a piece of the boot sector, the FAT or the root directory: raises
  // 57 when it lies outside the image, cannot be read or holds the filler.
  void ReadMetadata(uint64_t offset, std::span<uint8_t> out);
  // Reads a sector of a file's data or of a folder below the root; false
  // when it lies outside the image, cannot be read or holds the filler.
  bool ReadData(uint64_t offset, std::span<uint8_t> out);

 private:
  ImageSource& image_;
  FatLayout layout_;
};

// The FAT in use, each of its sectors read once, when first needed.
class FatTable {
 public:
  explicit FatTable(FatVolume& volume) : volume_(volume) {}
  // The entry of `cluster` (a data cluster), end markers as kEndOfChain.
  uint32_t Entry(uint32_t cluster);
  // The clusters whose entry is 0; reads the whole FAT.
  uint64_t FreeClusters();

  static constexpr uint32_t kEndOfChain = 0xFFFFFFFF;

 private:
  uint8_t Byte(uint64_t at);

  FatVolume& volume_;
  std::unordered_map<uint64_t, std::vector<uint8_t>> sectors_;  // by number
};

}  // namespace vorplex
