// The disk number that `add --number-from-name` reads from an image's file
// name: the last run of digits once every extension of an image form or a
// container is taken off, so that "games-13.img.bz2" is disk 13 and not 2.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vorplex {

// None when the name has no digit left or the number passes 32767.
std::optional<int16_t> DiskNumberFromName(const std::string& path);

}  // namespace vorplex
