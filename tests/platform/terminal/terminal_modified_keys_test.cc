// Keys held with Shift, Ctrl or Alt in a real terminal: each ends a wait for
// a key, whether or not it has a PC code, and those with one quit the retry
// prompt.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "catalog/records.h"
#include "support/param_name.h"
#include "support/test_program.h"
#include "support/tmux_pane.h"

namespace vorplex::testing {
namespace {

constexpr char kPageWait[] = "HIT ANY KEY TO CONTINUE";
constexpr char kRetryPrompt[] = "<ESC> TO QUIT OR <R>ETRY";

class RealTerminalModifiedKeys : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!TmuxIsInstalled()) GTEST_SKIP() << "tmux is not installed";
  }
  TempFolder folder;
};

TEST_P(RealTerminalModifiedKeys, EndAWaitAndQuitTheRetryPrompt) {
  const std::string catalogue = CatalogBytes(
      {MakeRecord("GAME1.EXE", 5, "A GAME"), MakeRecord("TOOL.COM", 5, "")});
  std::ofstream(folder.PathOf("VORPLEX.DBF"), std::ios::binary) << catalogue;
  TmuxPane pane(folder.path());
  pane.Setenv("VORPLEX_DRIVE_A", folder.PathOf("missing"));
  pane.Start("xterm");
  ASSERT_TRUE(Eventually([&] { return MenuIsUp(pane); })) << pane.PlainText();

  // The search's last wait, ended by a key: the menu comes back with
  // nothing typed, as an extended key only beeps in a line input.
  for (const char* key : {"M-a", "S-F1", "C-F1", "M-F1", "M-Up", "C-PPage",
                          "M-DC", "M-0", "M-,"}) {
    SCOPED_TRACE(key);
    pane.Literal("1\rgame\r");
    ASSERT_TRUE(Eventually([&] { return pane.Shows(kPageWait); }))
        << pane.PlainText();
    pane.Keys(key);
    EXPECT_TRUE(Eventually([&] { return MenuIsUp(pane); })) << pane.PlainText();
  }

  // The retry prompt quits on extended keys as on Esc; it takes keys from
  // the buffer, where a key without code never comes.
  for (const char* key : {"M-r", "C-F1", "S-Left"}) {
    SCOPED_TRACE(key);
    pane.Literal("2\r1\rA\r");
    ASSERT_TRUE(Eventually([&] { return pane.Shows(kRetryPrompt); }))
        << pane.PlainText();
    pane.Keys(key);
    EXPECT_TRUE(Eventually([&] { return !pane.Shows(kRetryPrompt); }))
        << pane.PlainText();
    ASSERT_TRUE(Eventually([&] { return MenuIsUp(pane); })) << pane.PlainText();
  }

  pane.Literal("6\r");
  ASSERT_TRUE(Eventually([&] { return pane.Ended(); })) << pane.PlainText();
  EXPECT_EQ(pane.Status(), "0\n");
  EXPECT_EQ(ReadText(folder.PathOf("VORPLEX.DBF")), catalogue);
}

INSTANTIATE_TEST_SUITE_P(Terminals, RealTerminalModifiedKeys,
                         ::testing::Values("xterm", "tmux-256color"),
                         [](const auto& param_info) {
                           return ParamName(param_info.param);
                         });

}  // namespace
}  // namespace vorplex::testing
