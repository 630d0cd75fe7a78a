// Diskette images that are compressed, archived or kept as recorded
// sectors list what the plain image lists; damaged ones are 57.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/drive_map.h"
#include "platform/numbered_error.h"

namespace vorplex {
namespace {

// Lists drive A for each fixture image and compares the results: the plain fat12.img supplies the
// expected names, every other form must give the same names in the same order, and every damaged
// or ambiguous image must raise a numbered error.
std::string Fixture(const std::string& name) {
  return std::string(VORPLEX_FIXTURE_DIR) + "/" + name;
}

int ErrorOf(DriveMap& drives) {
  try {
    drives.ListRootFiles('A');
  } catch (const NumberedError& error) {
    return error.number();
  }
  return 0;
}

TEST(ImageForms, EachFormListsWhatThePlainImageLists) {
  const std::vector<std::string> plain =
      MakeHostDriveMap(Fixture("fat12.img"), "")->ListRootFiles('A');
  // Guards the comparisons below: if the plain image listed nothing, forms that also listed
  // nothing would match it.
  ASSERT_EQ(plain.size(), 6u);
  for (const char* name :
       {"fat12.imd",     "fat12.td0",     "fat12.cqm",     "fat12.ldbs",
        "fat12.qrst",    "fat12.cfi",     "fat12.dsk.gz",  "fat12.edsk.gz",
        "fat12.ydsk.gz", "fat12.jv3.gz",  "fat12.img.gz",  "fat12.img.bz2",
        "fat12.img.xz",  "fat12.img.zst", "fat12.img.lz",  "fat12.zip",
        "fat12.7z",      "fat12.tar.gz",  "fat12.imd.zip", "fat12.imd.gz"}) {
    auto drives = MakeHostDriveMap(Fixture(name), "");
    EXPECT_EQ(drives->ListRootFiles('A'), plain) << name;
  }
}

TEST(ImageForms, DamagedOrAmbiguousImagesAreUnreadable) {
  for (const char* name :
       {"bad_truncated.imd", "bad_header.imd", "bad_header.td0",
        "bad_truncated.img.gz", "bad_header.img.gz", "bad_truncated.zip",
        "bad_two_images.zip", "bad_no_image.zip", "bad_text.img"}) {
    // The map is made outside ErrorOf, so a bad image must not throw here; the error is due once
    // its files are listed.
    auto drives = MakeHostDriveMap(Fixture(name), "");
    EXPECT_EQ(ErrorOf(*drives), 57) << name;
  }
}

}  // namespace
}  // namespace vorplex
