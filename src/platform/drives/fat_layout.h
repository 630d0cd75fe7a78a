// Where the parts of a FAT volume lie, taken from its boot sector (or, for a
// DOS 1.x diskette without a parameter block, from its media byte) after
// every field has been checked.
#pragma once

#include <cstdint>

#include "platform/drives/image_source.h"

namespace vorplex {

enum class FatType { kFat12, kFat16, kFat32 };

struct FatLayout {
  FatType type = FatType::kFat12;
  uint32_t bytes_per_sector = 0;
  uint32_t sectors_per_cluster = 0;
  uint32_t cluster_count = 0;  // data clusters, numbered 2 to count + 1
  uint64_t fat_offset = 0;     // byte offset of the FAT in use
  uint64_t fat_bytes = 0;      // its bytes that hold the clusters' entries
  uint64_t root_offset = 0;    // FAT12/16: byte offset of the root
  uint32_t root_entries = 0;   // FAT12/16: slots of the root
  uint64_t data_offset = 0;    // byte offset of cluster 2
  uint32_t root_cluster = 0;   // FAT32: first cluster of the root
  // The rest of the geometry, as the parameter block (or the media byte)
  // gives it; sectors per track and heads are not checked and may be 0.
  uint8_t media_byte = 0;
  uint32_t total_sectors = 0;
  uint32_t sectors_per_track = 0;
  uint32_t heads = 0;
  bool has_parameter_block = false;
};

// A parameter block whose every field a FAT volume can have (sectors a power
// of two from 128 to 32768 bytes, clusters a power of two sectors, at least
// one reserved sector, one FAT, one FAT sector and one sector) decides
// alone: 72 for a geometry this reader does not take (sectors outside 512 to
// 4096 bytes, more than two FATs, ...), 57 for parts that do not fit. Any
// other boot sector has no parameter block: a DOS 1.x media byte at the start
// of the FAT then names the geometry; without one the medium is 57.
FatLayout ReadFatLayout(ImageSource& image);

}  // namespace vorplex
