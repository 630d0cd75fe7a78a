#include "platform/drives/fat_layout.h"

#include <array>
#include <optional>

#include "platform/base/numbered_error.h"
#include "platform/drives/bad_sector_filler.h"

namespace vorplex {
namespace {

constexpr size_t kBootSectorSize = 512;
constexpr uint64_t kFat12Limit = 4085;   // fewer clusters: FAT12
constexpr uint64_t kFat16Limit = 65525;  // fewer clusters: FAT16
constexpr uint64_t kFat32Limit = 0x0FFFFFF5;

using BootSector = std::array<uint8_t, kBootSectorSize>;

uint32_t Le16(const BootSector& b, size_t at) {
  return static_cast<uint32_t>(b[at] | b[at + 1] << 8);
}
uint32_t Le32(const BootSector& b, size_t at) {
  return Le16(b, at) | Le16(b, at + 2) << 16;
}
bool IsPowerOfTwo(uint32_t value) {
  return value != 0 && (value & (value - 1)) == 0;
}

// The fields of a parameter block, as numbers wide enough for any sum.
struct Geometry {
  uint64_t bytes_per_sector;
  uint64_t sectors_per_cluster;
  uint64_t reserved_sectors;
  uint64_t fat_count;
  uint64_t root_entries;
  uint64_t total_sectors;
  uint64_t fat_sectors;
  uint64_t sectors_per_track = 0;
  uint64_t heads = 0;
  uint8_t media_byte = 0;
};

// DOS 1.x diskettes carry no parameter block: the media byte that opens
// their FAT names one of four fixed geometries.
std::optional<Geometry> Dos1xGeometry(uint8_t media) {
  switch (media) {
    case 0xFE:
      return Geometry{512, 1, 1, 2, 64, 320, 1, 8, 1, media};  // 160 KB
    case 0xFC:
      return Geometry{512, 1, 1, 2, 64, 360, 2, 9, 1, media};  // 180 KB
    case 0xFF:
      return Geometry{512, 2, 1, 2, 112, 640, 1, 8, 2, media};  // 320 KB
    case 0xFD:
      return Geometry{512, 2, 1, 2, 112, 720, 2, 9, 2, media};  // 360 KB
    default:
      return std::nullopt;
  }
}

struct Checked {
  int error = 0;
  FatLayout layout;
};

Checked Fail(int error) { return Checked{error, {}}; }

// Checks the geometry and works out the layout. `fat32_block` is the boot
// sector when its parameter block has the FAT32 form (no 16-bit FAT size).
Checked LayOut(const Geometry& g, const BootSector* fat32_block) {
  uint64_t root_sectors =
      (g.root_entries * 32 + g.bytes_per_sector - 1) / g.bytes_per_sector;
  uint64_t fat_start = g.reserved_sectors;
  uint64_t root_start = fat_start + g.fat_count * g.fat_sectors;
  uint64_t data_start = root_start + root_sectors;
  if (data_start >= g.total_sectors) return Fail(57);
  uint64_t clusters = (g.total_sectors - data_start) / g.sectors_per_cluster;
  if (clusters == 0) return Fail(57);

  FatLayout layout;
  layout.bytes_per_sector = static_cast<uint32_t>(g.bytes_per_sector);
  layout.sectors_per_cluster = static_cast<uint32_t>(g.sectors_per_cluster);
  layout.data_offset = data_start * g.bytes_per_sector;
  layout.media_byte = g.media_byte;
  layout.total_sectors = static_cast<uint32_t>(g.total_sectors);
  layout.sectors_per_track = static_cast<uint32_t>(g.sectors_per_track);
  layout.heads = static_cast<uint32_t>(g.heads);
  uint64_t fat_bytes_needed;
  uint64_t active_fat = 0;
  if (clusters < kFat16Limit) {
    // A FAT32 parameter block on a volume this small is no FAT12/16 volume.
    if (fat32_block != nullptr) return Fail(72);
    if (g.root_entries == 0) return Fail(57);
    layout.type = clusters < kFat12Limit ? FatType::kFat12 : FatType::kFat16;
    layout.root_offset = root_start * g.bytes_per_sector;
    layout.root_entries = static_cast<uint32_t>(g.root_entries);
    fat_bytes_needed = layout.type == FatType::kFat12
                           ? ((clusters + 2) * 3 + 1) / 2
                           : (clusters + 2) * 2;
  } else {
    if (clusters > kFat32Limit) return Fail(72);
    if (fat32_block == nullptr || g.root_entries != 0) return Fail(57);
    const BootSector& boot = *fat32_block;
    if (Le16(boot, 42) != 0) return Fail(72);  // a later FAT32 revision
    uint32_t flags = Le16(boot, 40);
    if ((flags & 0x80) != 0) active_fat = flags & 0x0F;
    if (active_fat >= g.fat_count) return Fail(57);
    uint32_t root_cluster = Le32(boot, 44);
    if (root_cluster < 2 || root_cluster > clusters + 1) return Fail(57);
    layout.type = FatType::kFat32;
    layout.root_cluster = root_cluster;
    fat_bytes_needed = (clusters + 2) * 4;
  }
  if (fat_bytes_needed > g.fat_sectors * g.bytes_per_sector) return Fail(57);
  layout.cluster_count = static_cast<uint32_t>(clusters);
  layout.fat_bytes = fat_bytes_needed;
  layout.fat_offset =
      (fat_start + active_fat * g.fat_sectors) * g.bytes_per_sector;
  return Checked{0, layout};
}

// A sector size some FAT volume can have: a power of two from 128 to 32768.
bool PossibleSectorSize(uint32_t bytes) {
  return IsPowerOfTwo(bytes) && bytes >= 128 && bytes <= 32768;
}

// The fields of the parameter block, or nothing when one of them holds a
// value no FAT volume can have: then the boot sector carries no parameter
// block at all (a DOS 1.x diskette, or a damaged medium).
std::optional<Geometry> ParameterBlock(const BootSector& boot) {
  uint32_t bytes_per_sector = Le16(boot, 11);
  uint32_t sectors_per_cluster = boot[13];
  uint32_t reserved = Le16(boot, 14);
  uint32_t fats = boot[16];
  uint32_t total = Le16(boot, 19) != 0 ? Le16(boot, 19) : Le32(boot, 32);
  uint32_t fat16_sectors = Le16(boot, 22);
  uint32_t fat_sectors = fat16_sectors != 0 ? fat16_sectors : Le32(boot, 36);
  if (!PossibleSectorSize(bytes_per_sector) ||
      !IsPowerOfTwo(sectors_per_cluster) || reserved == 0 || fats == 0 ||
      total == 0 || fat_sectors == 0) {
    return std::nullopt;
  }
  return Geometry{bytes_per_sector, sectors_per_cluster,
                  reserved,         fats,
                  Le16(boot, 17),   total,
                  fat_sectors,      Le16(boot, 24),
                  Le16(boot, 26),   boot[21]};
}

// A volume whose parameter block is possible: 72 for a geometry this
// reader does not take, 57 for parts that do not fit together.
Checked FromParameterBlock(const BootSector& boot, const Geometry& geometry) {
  if (geometry.bytes_per_sector < 512 || geometry.bytes_per_sector > 4096) {
    return Fail(72);
  }
  if (geometry.fat_count > 2) return Fail(72);
  Checked checked = LayOut(geometry, Le16(boot, 22) == 0 ? &boot : nullptr);
  checked.layout.has_parameter_block = true;
  return checked;
}

// A DOS 1.x diskette: its first FAT starts at the second sector with its
// media byte and two bytes 0xFF.
Checked FromMediaByte(ImageSource& image) {
  std::array<uint8_t, 3> fat_start{};
  if (image.Size() < kBootSectorSize + fat_start.size()) return Fail(57);
  image.Read(kBootSectorSize, fat_start);
  std::optional<Geometry> geometry = Dos1xGeometry(fat_start[0]);
  if (!geometry || fat_start[1] != 0xFF || fat_start[2] != 0xFF) {
    return Fail(57);
  }
  return LayOut(*geometry, nullptr);
}

}  // namespace

FatLayout ReadFatLayout(ImageSource& image) {
  if (image.Size() < kBootSectorSize) RaiseError(57);
  BootSector boot;
  image.Read(0, boot);
  if (IsBadSectorFiller(boot)) RaiseError(57);
  // A possible parameter block decides alone; only without one does the
  // media byte of a DOS 1.x diskette name the geometry.
  std::optional<Geometry> geometry = ParameterBlock(boot);
  Checked checked =
      geometry ? FromParameterBlock(boot, *geometry) : FromMediaByte(image);
  if (checked.error != 0) RaiseError(checked.error);
  return checked.layout;
}

}  // namespace vorplex
