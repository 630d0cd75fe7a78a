#include "platform/drives/fat_volume.h"

#include "platform/base/numbered_error.h"
#include "platform/drives/bad_sector_filler.h"

namespace vorplex {

FatVolume::FatVolume(ImageSource& image)
    : image_(image), layout_(ReadFatLayout(image)) {}

void FatVolume::ReadMetadata(uint64_t offset, std::span<uint8_t> out) {
  if (offset > image_.Size() || out.size() > image_.Size() - offset) {
    RaiseError(57);
  }
  image_.Read(offset, out);
  if (IsBadSectorFiller(out)) RaiseError(57);
}

bool FatVolume::ReadData(uint64_t offset, std::span<uint8_t> out) {
  if (offset > image_.Size() || out.size() > image_.Size() - offset) {
    return false;
  }
  try {
    image_.Read(offset, out);
  } catch (const NumberedError& error) {
    if (error.number() != 57) throw;
    return false;
  }
  return !IsBadSectorFiller(out);
}

uint8_t FatTable::Byte(uint64_t at) {
  const FatLayout& layout = volume_.layout();
  uint64_t number = at / layout.bytes_per_sector;
  auto found = sectors_.find(number);
  if (found == sectors_.end()) {
    std::vector<uint8_t> sector(layout.bytes_per_sector);
    volume_.ReadMetadata(layout.fat_offset + number * sector.size(), sector);
    found = sectors_.emplace(number, std::move(sector)).first;
  }
  return found->second[at % layout.bytes_per_sector];
}

uint32_t FatTable::Entry(uint32_t cluster) {
  switch (volume_.layout().type) {
    case FatType::kFat12: {
      uint64_t at = uint64_t{cluster} * 3 / 2;
      uint32_t pair = Byte(at) | static_cast<uint32_t>(Byte(at + 1)) << 8;
      uint32_t value = (cluster & 1) != 0 ? pair >> 4 : pair & 0x0FFF;
      return value >= 0x0FF8 ? kEndOfChain : value;
    }
    case FatType::kFat16: {
      uint64_t at = uint64_t{cluster} * 2;
      uint32_t value = Byte(at) | static_cast<uint32_t>(Byte(at + 1)) << 8;
      return value >= 0xFFF8 ? kEndOfChain : value;
    }
    case FatType::kFat32: {
      uint64_t at = uint64_t{cluster} * 4;
      uint32_t value = Byte(at) | static_cast<uint32_t>(Byte(at + 1)) << 8 |
                       static_cast<uint32_t>(Byte(at + 2)) << 16 |
                       static_cast<uint32_t>(Byte(at + 3) & 0x0F) << 24;
      return value >= 0x0FFFFFF8 ? kEndOfChain : value;
    }
  }
  return kEndOfChain;
}

uint64_t FatTable::FreeClusters() {
  uint64_t free = 0;
  uint64_t last = volume_.layout().cluster_count + uint64_t{1};
  for (uint64_t cluster = 2; cluster <= last; ++cluster) {
    if (Entry(static_cast<uint32_t>(cluster)) == 0) ++free;
  }
  // Every sector of the FAT is read, so damage in any of them is found.
  const FatLayout& layout = volume_.layout();
  uint64_t sectors = (layout.fat_bytes + layout.bytes_per_sector - 1) /
                     layout.bytes_per_sector;
  for (uint64_t number = 0; number < sectors; ++number) {
    Byte(number * layout.bytes_per_sector);
  }
  return free;
}

}  // namespace vorplex
