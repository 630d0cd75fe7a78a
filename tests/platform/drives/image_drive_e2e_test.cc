// The real program catalogues a diskette kept in another form exactly as
// it catalogues the plain image, and a damaged image at a drive is the
// medium error with its retry prompt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/records.h"
#include "support/fixture_files.h"
#include "support/test_program.h"
#include "support/tmux_pane.h"

namespace vorplex::testing {
namespace {

struct Catalogued {
  std::string catalogue;
  std::string add_log;
  std::string resort_flag;
};

void Send(const TmuxPane& pane, const std::vector<std::string>& keys) {
  std::string sent;
  for (const std::string& key : keys) sent += " " + Quoted(key);
  pane.Keys(sent);
}

// Disk 1 added to a new catalogue from drive A: (`image`), then disk 2
// asked of drive B:, which holds a damaged TeleDisk image.
Catalogued CatalogueAndTryTheDamagedDrive(const std::string& image) {
  TempFolder folder;
  TmuxPane pane(folder.path());
  pane.Setenv("VORPLEX_DRIVE_A", Fixture(image));
  pane.Setenv("VORPLEX_DRIVE_B", Fixture("bad_header.td0"));
  pane.Start("xterm");
  EXPECT_TRUE(Eventually([&] { return MenuIsUp(pane); })) << pane.PlainText();
  Send(pane, {"2", "Enter", "1", "Enter", "A", "Enter", "Y", "Enter"});
  EXPECT_TRUE(Eventually([&] {
    return FileSize(folder.PathOf("VORPLEX.OVL")) > 0 && MenuIsUp(pane);
  })) << pane.PlainText();
  Send(pane, {"2", "Enter", "2", "Enter", "B", "Enter"});
  EXPECT_TRUE(Eventually([&] {
    return pane.Shows("You should probably format the diskette.") &&
           pane.Shows("<ESC> TO QUIT OR <R>ETRY");
  })) << pane.PlainText();
  pane.Keys("Escape");
  EXPECT_TRUE(Eventually([&] { return MenuIsUp(pane); })) << pane.PlainText();
  pane.Keys("6 Enter");
  EXPECT_TRUE(Eventually([&] { return pane.Ended(); })) << pane.PlainText();
  return {ReadText(folder.PathOf("VORPLEX.DBF")),
          ReadText(folder.PathOf("VORPLEX.OVL")),
          ReadText(folder.PathOf("NEWFILE.NTX"))};
}

TEST(ImageDrive, ZippedImageDiskIsCataloguedAsThePlainImage) {
  if (!TmuxIsInstalled()) GTEST_SKIP() << "tmux is not installed";
  Catalogued plain = CatalogueAndTryTheDamagedDrive("fat12.img");
  ASSERT_EQ(plain.catalogue.size(), 6u * kCatalogRecordLength);
  Catalogued zipped = CatalogueAndTryTheDamagedDrive("fat12.imd.zip");
  EXPECT_EQ(zipped.catalogue, plain.catalogue);
  EXPECT_EQ(zipped.add_log, plain.add_log);
  EXPECT_EQ(zipped.resort_flag, plain.resort_flag);
}

}  // namespace
}  // namespace vorplex::testing
