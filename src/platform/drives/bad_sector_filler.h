// The filler an imager writes over a sector it could not read.
#pragma once

#include <cstdint>
#include <span>

namespace vorplex {

// True when `sector` holds nothing but "-=[BAD SECTOR]=-" over and over.
bool IsBadSectorFiller(std::span<const uint8_t> sector);

}  // namespace vorplex
