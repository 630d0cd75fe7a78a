/*
 * Runs one table of image paths through DiskNumberFromName and compares each result with the disk
 * number expected, or with none.
 */
#include "app/disk_number_from_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vorplex {
namespace {

TEST(DiskNumberFromName, TakesTheLastDigitsBeforeTheImageExtensions) {
  const struct {
    std::string path;
    // Empty when no digits are left or the value passes int16_t's maximum: 32767 is taken, 32768
    // gives nothing rather than wrapping to a negative disk.
    std::optional<int16_t> number;
  } cases[] = {
      {"games-12.TD0", 12},
      {"games-13.img.bz2", 13},
      {"games-14.7z", 14},
      {"disk16.ima.gz", 16},
      {"dir/set2/disk17.IMD.ZIP", 17},
      {"a1b22.edsk", 22},
      {"disk-3.tar.gz", 3},
      {"disk-4.cqm.xz", 4},
      {"disk5.dsk.zst", 5},
      {"disk6.jv3.lz", 6},
      {"disk7.ydsk.gz", 7},
      {"disk8.Img.Lzma", 8},
      {"disk9.tgz", 9},
      {"disk.10", 10},     // not an image extension: its digits count
      {"disk11.txt", 11},  // nor is this one
      {"0032767.img", 32767},
      {"disk32768.img", std::nullopt},
      {"games.td0", std::nullopt},
      {"img.gz", std::nullopt},
      {"7z", 7},  // a bare name, not an extension
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    // Names the path in a failure, which would otherwise show only the two numbers.
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DiskNumberFromName(c.path), c.number);
  }
}

}  // namespace
}  // namespace vorplex
