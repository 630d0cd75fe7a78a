#include "platform/drives/fat_reader.h"

#include <unordered_set>

#include "platform/drives/fat_directory.h"
#include "platform/drives/fat_volume.h"

namespace vorplex {

std::vector<std::string> ReadFatRootDirectory(ImageSource& image) {
  FatVolume volume(image);
  FatTable table(volume);
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  ReadRootSlots(volume, table, [&](const DirectorySlot& slot) {
    if (slot.kind == DirectorySlot::Kind::kFile &&
        (slot.attributes & (kAttributeHidden | kAttributeSystem)) == 0 &&
        seen.insert(slot.name).second) {
      names.push_back(slot.name);
    }
    return true;
  });
  return names;
}

}  // namespace vorplex
