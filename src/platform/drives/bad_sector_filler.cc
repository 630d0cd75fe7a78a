/*
 * Compares a sector byte by byte with a repeated marker text.
 */
#include "platform/drives/bad_sector_filler.h"

#include <string_view>

namespace vorplex {

bool IsBadSectorFiller(std::span<const uint8_t> sector) {
  static constexpr std::string_view kFiller = "-=[BAD SECTOR]=-";
  // An empty sector would pass the loop; 512 bytes hold 32 whole markers.
  if (sector.empty() || sector.size() % kFiller.size() != 0) return false;
  for (size_t at = 0; at < sector.size(); ++at) {
    if (sector[at] != static_cast<uint8_t>(kFiller[at % kFiller.size()])) {
      return false;
    }
  }
  return true;
}

}  // namespace vorplex
