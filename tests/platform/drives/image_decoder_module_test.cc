// A module of image decoders that cannot or may not be loaded makes every
// image that needs decoding unreadable, and nothing else.
#include "platform/drives/image_decoder_module.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/numbered_error.h"
#include "platform/drives/decoder_helper.h"
#include "platform/drives/drive_map.h"
#include "support/fixture_files.h"
#include "support/test_program.h"

namespace vorplex {
namespace {

using testing::ErrorOf;
using testing::Fixture;

// Keeps the installed helper and swaps only the module, so a failure can be put down to the module
// path alone.
DecoderPlaces WithModule(const std::string& module) {
  return {InstalledDecoderPlaces().helper, module};
}

TEST(ImageDecoderModule, OneThatDoesNotLoadMakesOnlyDecodedImagesUnreadable) {
  testing::TempFolder folder;
  const std::vector<std::string> unloadable = {
      folder.PathOf("missing.so"),
      Fixture("fat12.img"),  // not a shared object
      VORPLEX_OTHER_VERSION_MODULE,
  };
  const std::vector<std::string> plain =
      MakeHostDriveMap(Fixture("fat12.img"), "")->ListRootFiles('A');
  // Without this count, an empty listing here would let the comparison for drive B below pass
  // while proving nothing.
  ASSERT_EQ(plain.size(), 6u);
  for (const std::string& module : unloadable) {
    // One map holds both kinds: A needs the decoders, B is the plain image and must list although
    // A fails.
    auto drives = MakeHostDriveMap(Fixture("fat12.imd"), Fixture("fat12.img"),
                                   WithModule(module));
    EXPECT_EQ(ErrorOf(*drives, 'A'), 57) << module;
    EXPECT_NE(drives->FailureDetail().find(module), std::string::npos)
        << drives->FailureDetail();
    EXPECT_EQ(drives->ListRootFiles('B'), plain) << module;
    // Asked again, as at the retry prompt.
    EXPECT_EQ(ErrorOf(*drives, 'A'), 57) << module;
    // The same map with a gzip image at A: another form, the same module, so again 57.
    drives->MapDrive('A', Fixture("fat12.img.gz"));
    EXPECT_EQ(ErrorOf(*drives, 'A'), 57) << module;
  }
}

TEST(ImageDecoderModule, LoadsTheBuildTreesModuleOnlyOfThisVersion) {
  ImageDecoderModule module({InstalledDecoderPlaces().module});
  EXPECT_NE(module.Decoder(), nullptr) << module.failure();
  EXPECT_EQ(module.failure(), "");

  // Construction stands outside EXPECT_THROW, so the refusal has to come from Decoder(); failure()
  // is read only after that call.
  for (const char* place : {"missing.so", VORPLEX_OTHER_VERSION_MODULE}) {
    ImageDecoderModule refused({place});
    EXPECT_THROW(refused.Decoder(), NumberedError) << place;
    EXPECT_NE(refused.failure(), "") << place;
  }
}

// Neither the helper nor the module is started or loaded from a file, or a
// folder, that another user may change; the message names it.
TEST(ImageDecoderModule, NothingIsLoadedThatOthersMayChange) {
  namespace fs = std::filesystem;
  const DecoderPlaces built = InstalledDecoderPlaces();
  struct Case {
    const char* what;
    const char* path;  // in the copy, made writable or another's
    bool other_owner;
  };
  const Case cases[] = {
      {"module writable by its group", "lib/image-decoders.so", false},
      {"helper writable by others", "lib/vorplex-decoder", false},
      {"folder writable by others", "lib", false},
      {"module of another user", "lib/image-decoders.so", true},
      {"folder of another user", "lib", true},
  };
  for (const Case& c : cases) {
    // Only root may give a file to another user, so other runs skip the two ownership rows and
    // still check the three permission rows.
    if (c.other_owner && geteuid() != 0) continue;
    testing::TempFolder folder;
    fs::create_directory(folder.PathOf("lib"));
    const DecoderPlaces copy{folder.PathOf("lib/vorplex-decoder"),
                             folder.PathOf("lib/image-decoders.so")};
    fs::copy_file(built.helper, copy.helper);
    fs::copy_file(built.module, copy.module);
    // create_directory obeys the umask: under 002 the folder would be 0775, writable by its group,
    // and the listing below would fail before anything was changed.
    fs::permissions(folder.PathOf("lib"), fs::perms(0755));
    auto drives = MakeHostDriveMap(Fixture("fat12.imd"), "", copy);
    // The untouched copy has to work first; only then does the 57 below come from the one change.
    ASSERT_EQ(drives->ListRootFiles('A').size(), 6u) << c.what;

    const std::string changed = folder.PathOf(c.path);
    if (c.other_owner) {
      // Not recursive: in the folder row the two files inside keep their owner, and only the
      // folder differs.
      ASSERT_EQ(chown(changed.c_str(), 65534, 65534), 0);
    } else {
      // Adding keeps the other bits, so the folder goes from 0755 to 0777; the default, replace,
      // would leave just 0022.
      fs::permissions(changed, fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::add);
    }
    // A new map, so that nothing the first one holds from its successful listing can decide this
    // result.
    auto unsafe = MakeHostDriveMap(Fixture("fat12.imd"), "", copy);
    EXPECT_EQ(ErrorOf(*unsafe, 'A'), 57) << c.what;
    EXPECT_NE(unsafe->FailureDetail().find(changed), std::string::npos)
        << c.what << ": " << unsafe->FailureDetail();
  }
}

}  // namespace
}  // namespace vorplex
