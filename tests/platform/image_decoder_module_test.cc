// A module of image decoders that cannot be loaded makes every image that
// needs decoding unreadable, and nothing else.
#include "platform/image_decoder_module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/drive_map.h"
#include "platform/numbered_error.h"
#include "support/fixture_files.h"
#include "support/test_program.h"

namespace vorplex {
namespace {

using testing::ErrorOf;
using testing::Fixture;

TEST(ImageDecoderModule, OneThatDoesNotLoadMakesOnlyDecodedImagesUnreadable) {
  testing::TempFolder folder;
  // No place at all, a missing file, a file that is no shared object, and two bad places in a row,
  // where the second must not rescue the first.
  const std::vector<std::vector<std::string>> unloadable = {
      {},
      {folder.PathOf("missing.so")},
      {Fixture("fat12.img")},  // not a shared object
      {folder.PathOf("missing.so"), Fixture("fat12.img")},
  };
  // This listing, made without naming any module places, is what drive B must still give in each
  // round below.
  const std::vector<std::string> plain =
      MakeHostDriveMap(Fixture("fat12.img"), "")->ListRootFiles('A');
  ASSERT_EQ(plain.size(), 6u);
  for (const std::vector<std::string>& places : unloadable) {
    // back() on an empty list is undefined, so the case without places gets a label of its own.
    const std::string shown = places.empty() ? "none" : places.back();
    auto drives =
        MakeHostDriveMap(Fixture("fat12.imd"), Fixture("fat12.img"), places);
    EXPECT_EQ(ErrorOf(*drives, 'A'), 57) << shown;
    EXPECT_EQ(drives->ListRootFiles('B'), plain) << shown;
    // Asked again, as at the retry prompt.
    EXPECT_EQ(ErrorOf(*drives, 'A'), 57) << shown;
    // Drive A now holds a gzip image instead of the .imd one, and the number stays 57, so the
    // outcome does not hang on one image format.
    drives->MapDrive('A', Fixture("fat12.img.gz"));
    EXPECT_EQ(ErrorOf(*drives, 'A'), 57) << shown;
  }
}

TEST(ImageDecoderModule, LoadsTheBuildTreesModuleOnlyOfThisVersion) {
  ImageDecoderModule module(ImageDecoderModulePlaces());
  EXPECT_NE(module.Decoder(), nullptr) << module.failure();
  EXPECT_EQ(module.failure(), "");

  // Both refusals must throw and also leave a reason in failure(), which is read after the
  // attempt.
  for (const char* place : {"missing.so", VORPLEX_OTHER_VERSION_MODULE}) {
    ImageDecoderModule refused({place});
    EXPECT_THROW(refused.Decoder(), NumberedError) << place;
    EXPECT_NE(refused.failure(), "") << place;
  }
}

}  // namespace
}  // namespace vorplex
