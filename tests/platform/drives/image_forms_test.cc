// Diskette images that are compressed, archived or kept as recorded
// sectors list what the plain image lists; damaged ones are 57.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/numbered_error.h"
#include "platform/drives/child_file_access.h"
#include "platform/drives/child_sandbox.h"
#include "platform/drives/decoder_helper.h"
#include "platform/drives/drive_map.h"
#include "support/fixture_files.h"
#include "support/test_program.h"

namespace vorplex {
namespace {

using testing::ErrorOf;
using testing::Fixture;

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ImageForms, EachFormListsWhatThePlainImageLists) {
  const std::vector<std::string> plain =
      MakeHostDriveMap(Fixture("fat12.img"), "")->ListRootFiles('A');
  ASSERT_EQ(plain.size(), 6u);
  for (const char* name :
       {"fat12.imd",     "fat12.td0",     "fat12.cqm",    "fat12.ldbs",
        "fat12.qrst",    "fat12.cfi",     "fat12.dsk.gz", "fat12.edsk.gz",
        "fat12.ydsk.gz", "fat12.jv3.gz",  "fat12.img.gz", "fat12.img.bz2",
        "fat12.img.xz",  "fat12.img.zst", "fat12.img.lz", "fat12.zip",
        "fat12.7z",      "fat12.tar.gz",  "fat12.tar.xz", "fat12.imd.zip",
        "fat12.imd.gz"}) {
    auto drives = MakeHostDriveMap(Fixture(name), "");
    EXPECT_EQ(drives->ListRootFiles('A'), plain) << name;
    // The same with the child's files confined by a mount namespace, where
    // one may be made.
    if (!UserNamespacesWork()) continue;
    ChildLimits limits;
    limits.landlock = false;
    auto confined =
        MakeHostDriveMap(Fixture(name), "", InstalledDecoderPlaces(), limits);
    EXPECT_EQ(confined->ListRootFiles('A'), plain) << name;
  }
}

// Atari ST images run-length coded by hmsa, known by their content under
// any name, list what the raw images list; one cut short is unreadable.
TEST(ImageForms, AtariMsaImagesListWhatTheirRawImagesList) {
  testing::TempFolder folder;
  for (const char* name : {"atari", "atari_noise"}) {
    SCOPED_TRACE(name);
    const std::vector<std::string> raw =
        MakeHostDriveMap(Fixture(std::string(name) + ".st"), "")
            ->ListRootFiles('A');
    ASSERT_FALSE(raw.empty());
    const std::string msa = Contents(Fixture(std::string(name) + ".msa"));
    const std::string renamed = folder.PathOf(std::string(name) + ".img");
    std::ofstream(renamed, std::ios::binary) << msa;
    EXPECT_EQ(MakeHostDriveMap(renamed, "")->ListRootFiles('A'), raw);
    const std::string cut = folder.PathOf(std::string("cut-") + name);
    std::ofstream(cut, std::ios::binary) << msa.substr(0, msa.size() / 2);
    EXPECT_EQ(ErrorOf(*MakeHostDriveMap(cut, "")), 57);
  }
}

// Streams cut short after the parts the listing reads: what they hold of
// the diskette lists, but a stream that does not decode to its end is a
// damaged medium all the same.
TEST(ImageForms, StreamsCutShortAfterTheListingAreUnreadable) {
  testing::TempFolder folder;
  for (const char* name : {"fat12_1440k.img.gz", "fat12.img.xz",
                           "fat12.img.zst", "fat12.img.bz2"}) {
    const std::string whole = Contents(Fixture(name));
    const std::string cut = folder.PathOf(std::string("cut-") + name);
    std::ofstream(cut, std::ios::binary)
        << whole.substr(0, whole.size() * 9 / 10);
    auto drives = MakeHostDriveMap(cut, "");
    EXPECT_EQ(ErrorOf(*drives), 57) << name;
  }
}

// What may follow a gzip stream's first member: another member, padding
// (zero or Ctrl+Z bytes); nothing after padding, nothing that is not a
// member.
TEST(ImageForms, GzipMembersAndPaddingAfterTheFirstMember) {
  testing::TempFolder folder;
  const std::string stream = Contents(Fixture("fat12.img.gz"));
  const std::vector<std::string> plain =
      MakeHostDriveMap(Fixture("fat12.img"), "")->ListRootFiles('A');
  struct Case {
    const char* name;
    std::string tail;
    bool lists;
  };
  for (const Case& c : {
           Case{"two members", stream, true},
           Case{"zero padding", std::string(512, '\0'), true},
           Case{"Ctrl+Z padding", std::string(100, '\x1a'), true},
           Case{"a byte after padding", std::string(64, '\0') + "x", false},
           Case{"bytes of no member", "not a member", false},
           // As if the member's length ended the stream.
           Case{"bytes of no member, the length last",
                "not a member" + stream.substr(stream.size() - 4), false},
       }) {
    const std::string path = folder.PathOf("tail.img.gz");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << stream + c.tail;
    auto drives = MakeHostDriveMap(path, "");
    if (c.lists) {
      EXPECT_EQ(drives->ListRootFiles('A'), plain) << c.name;
    } else {
      EXPECT_EQ(ErrorOf(*drives), 57) << c.name;
    }
  }
}

TEST(ImageForms, DamagedOrAmbiguousImagesAreUnreadable) {
  for (const char* name :
       {"bad_truncated.imd", "bad_header.imd", "bad_header.td0",
        "bad_truncated.img.gz", "bad_header.img.gz", "bad_crc.img.gz",
        "bad_tail.tar.xz", "bad_truncated.zip", "bad_two_images.zip",
        "bad_no_image.zip", "bad_text.img"}) {
    auto drives = MakeHostDriveMap(Fixture(name), "");
    EXPECT_EQ(ErrorOf(*drives), 57) << name;
  }
}

}  // namespace
}  // namespace vorplex
