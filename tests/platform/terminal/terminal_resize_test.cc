// The real program's window made smaller than 80 x 25 and large again on
// its busiest screens: the notice shows while it is small, the screen
// comes back as it was, and the program goes on where it stood.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "catalog/records.h"
#include "support/test_program.h"
#include "support/tmux_pane.h"

namespace vorplex::testing {
namespace {

constexpr char kNotice[] = "Please make the window 80 x 25 or larger";

struct ResizeCase {
  const char* name;
  const char* keys;   // from the menu to the screen, and typed on it
  const char* shown;  // shows that the screen is up with what was typed
  // Done before `finish`, while the program waits.
  std::function<void(const TempFolder&)> before_finish;
  const char* finish;  // keys that leave the screen
  bool to_menu;        // `finish` leads to the menu, where 6 ends the program
  std::function<void(const std::string& catalogue)> check;
};

CatalogRecord RecordAt(const std::string& catalogue, int number) {
  CatalogImage image{};
  size_t at = static_cast<size_t>(number - 1) * kCatalogRecordLength;
  if (at + image.size() <= catalogue.size()) {
    std::copy_n(catalogue.begin() + static_cast<long>(at), image.size(),
                image.begin());
  }
  return CatalogRecord::Decode(image);
}

// The pane's screen once two captures a moment apart agree.
std::string SettledCapture(const TmuxPane& pane) {
  std::string last = pane.Capture();
  for (int tries = 0; tries < 50; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string now = pane.Capture();
    if (now == last) return now;
    last = now;
  }
  return last;
}

class TerminalResize : public ::testing::TestWithParam<ResizeCase> {
 protected:
  void SetUp() override {
    if (!TmuxIsInstalled()) GTEST_SKIP() << "tmux is not installed";
  }
  TempFolder folder;
};

TEST_P(TerminalResize, ScreenAndStateSurvive) {
  const ResizeCase& c = GetParam();
  const std::string catalogue =
      CatalogBytes({MakeRecord("GAME1.EXE", 5, "A GAME"),
                    MakeRecord("GAME2.EXE", 5, "ANOTHER GAME"),
                    MakeRecord("TOOL.COM", 5, "A TOOL")});
  std::ofstream(folder.PathOf("VORPLEX.DBF"), std::ios::binary) << catalogue;

  TmuxPane pane(folder.path());
  pane.Setenv("VORPLEX_DRIVE_A", folder.PathOf("drive"));  // missing yet
  pane.Start("xterm");
  ASSERT_TRUE(Eventually([&] { return MenuIsUp(pane); })) << pane.PlainText();
  pane.Literal(c.keys);
  ASSERT_TRUE(Eventually([&] { return pane.Shows(c.shown); }))
      << pane.PlainText();
  const std::string before = SettledCapture(pane);
  const std::string cursor = pane.Cursor();

  pane.Resize(60, 20);
  EXPECT_TRUE(Eventually([&] {
    return pane.Shows(kNotice) && !pane.Shows("VORPLEX");
  })) << pane.PlainText();
  EXPECT_FALSE(ProcessEnded(pane.ProgramId()));
  pane.Resize(80, 25);
  EXPECT_TRUE(Eventually([&] {
    return pane.Capture() == before && pane.Cursor() == cursor;
  })) << "before:\n"
      << before << "\nafter:\n"
      << pane.Capture() << "\ncursor " << cursor << " now " << pane.Cursor();

  if (c.before_finish) c.before_finish(folder);
  pane.Literal(c.finish);
  if (c.to_menu) {
    ASSERT_TRUE(Eventually([&] { return MenuIsUp(pane); })) << pane.PlainText();
    pane.Literal("6\r");
  }
  ASSERT_TRUE(Eventually([&] { return pane.Ended(); })) << pane.PlainText();
  EXPECT_EQ(pane.Status(), "0\n");
  c.check(ReadText(folder.PathOf("VORPLEX.DBF")));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, TerminalResize,
    ::testing::Values(
        // The 6 typed before the resize is still in the line when Enter
        // comes.
        ResizeCase{"Menu", "6", "PERFORM? 6", nullptr, "\r", false,
                   [](const std::string& catalogue) {
                     EXPECT_EQ(catalogue.size(), 3u * kCatalogRecordLength);
                   }},
        // The key that ends the page's wait stays typed at the menu.
        ResizeCase{"SearchPage", "1\rgame\r", "HIT ANY KEY TO CONTINUE",
                   nullptr, "6\r", false,
                   [](const std::string& catalogue) {
                     EXPECT_EQ(catalogue.size(), 3u * kCatalogRecordLength);
                   }},
        ResizeCase{"EditorVersion", "4\rV1.2", "? 1.2", nullptr, "\r\x1b", true,
                   [](const std::string& catalogue) {
                     EXPECT_EQ(RecordAt(catalogue, 1).VersionText(), "1.2  ");
                     EXPECT_EQ(RecordAt(catalogue, 2).VersionText(),
                               std::string(5, '\0'));
                   }},
        // A diskette put in while the prompt waits is found on R.
        ResizeCase{"RetryPrompt", "2\r1\rA\r", "<ESC> TO QUIT OR <R>ETRY",
                   [](const TempFolder& folder) {
                     std::filesystem::create_directory(folder.PathOf("drive"));
                     std::ofstream(folder.PathOf("drive/NEW.TXT"));
                   },
                   "R", true,
                   [](const std::string& catalogue) {
                     ASSERT_EQ(catalogue.size(), 4u * kCatalogRecordLength);
                     CatalogRecord added = RecordAt(catalogue, 4);
                     EXPECT_EQ(added.FileNameText(), "NEW.TXT     ");
                     EXPECT_EQ(added.disk_number, 1);
                   }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace vorplex::testing
