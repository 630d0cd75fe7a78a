// Keys typed faster than the real program reads them: a whole session sent
// to its terminal at once runs as if it had been typed key by key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalog/records.h"
#include "support/test_program.h"
#include "support/tmux_pane.h"

namespace vorplex::testing {
namespace {

CatalogRecord RecordAt(const std::string& catalogue, int number) {
  CatalogImage image{};
  size_t at = static_cast<size_t>(number - 1) * kCatalogRecordLength;
  std::copy_n(catalogue.begin() + static_cast<long>(at), image.size(),
              image.begin());
  return CatalogRecord::Decode(image);
}

TEST(TerminalTypeAhead, SessionSentAtOnceRunsAsTyped) {
  if (!TmuxIsInstalled()) GTEST_SKIP() << "tmux is not installed";
  TempFolder folder;
  std::filesystem::create_directory(folder.PathOf("drive"));
  for (const char* name : {"ONE.TXT", "TWO.TXT", "THREE.TXT"}) {
    std::ofstream(folder.PathOf("drive/") + name);
  }
  TmuxPane pane(folder.path());
  pane.Setenv("VORPLEX_DRIVE_A", folder.PathOf("drive"));
  pane.Start("xterm");
  ASSERT_TRUE(Eventually([&] { return MenuIsUp(pane); })) << pane.PlainText();

  // One send: a rejected answer, a choice that matches nothing, disk 1
  // added to a new catalogue, then the editor: a version and a corrected
  // description for record 1, the next record and its version, Esc.
  // A key right after an Esc would make Alt and that key, so the Esc ends
  // the send.
  const std::vector<std::string> session = {
      "x,y",   "Enter", "12",    "Enter", "2",         "Enter",  "1",
      "Enter", "A",     "Enter", "Y",     "Enter",     "4",      "Enter",
      "V",     "1.0",   "Enter", "D",     "first dix", "BSpace", "sk",
      "Enter", "N",     "V",     "2.0",   "Enter",     "Escape"};
  std::string keys;
  for (const std::string& key : session) keys += " " + Quoted(key);
  pane.Keys(keys);
  ASSERT_TRUE(Eventually([&] {
    return FileSize(folder.PathOf("NEWFILE.NTX")) > 0 && MenuIsUp(pane) &&
           RecordAt(ReadText(folder.PathOf("VORPLEX.DBF")), 2).VersionText() ==
               "2.0  ";
  })) << pane.PlainText();
  pane.Keys("6 Enter");
  ASSERT_TRUE(Eventually([&] { return pane.Ended(); })) << pane.PlainText();
  EXPECT_EQ(pane.Status(), "0\n");

  std::string catalogue = ReadText(folder.PathOf("VORPLEX.DBF"));
  ASSERT_EQ(catalogue.size(), 3u * kCatalogRecordLength);
  CatalogRecord first = RecordAt(catalogue, 1);
  CatalogRecord second = RecordAt(catalogue, 2);
  CatalogRecord third = RecordAt(catalogue, 3);
  EXPECT_EQ(first.VersionText(), "1.0  ");
  EXPECT_EQ(first.DescriptionText(), std::string("FIRST DISK").append(30, ' '));
  EXPECT_EQ(second.VersionText(), "2.0  ");
  EXPECT_EQ(second.DescriptionText(),
            std::string(kNoDescription).append(28, ' '));
  EXPECT_EQ(third.VersionText(), std::string(5, '\0'));
  for (const CatalogRecord& record : {first, second, third}) {
    EXPECT_EQ(record.disk_number, 1);
  }
  EXPECT_EQ(FileSize(folder.PathOf("VORPLEX.OVL")), 3 * kAddLogRecordLength);
}

}  // namespace
}  // namespace vorplex::testing
