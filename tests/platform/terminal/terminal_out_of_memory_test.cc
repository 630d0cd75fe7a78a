// The real program in a real terminal with less address space than its
// catalogue: the duplicate finder's pending sort cannot hold it, the
// program-wide trap reports error 7, the program stops with status 0 and
// leaves the terminal as it found it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/huge_catalogue.h"
#include "support/test_program.h"
#include "support/tmux_pane.h"

namespace vorplex::testing {
namespace {

TEST(RealTerminalOutOfMemory, ReportsErrorSevenAndRestoresTheTerminal) {
  if (!TmuxIsInstalled()) GTEST_SKIP() << "tmux is not installed";
  if (!kAllocationsCanFail) GTEST_SKIP() << "sanitizer build";
  TempFolder folder;
  const std::string catalog = folder.PathOf(kCatalogFile);
  // Four gigabytes, far above the limit below.
  const std::uintmax_t size = std::uintmax_t{4} << 30;
  ASSERT_TRUE(WriteHugeCatalogue(
      catalog, {MakeRecord("A.ZIP", 1), MakeRecord("A.ARJ", 2)}, size));
  const std::string head = FirstBytes(catalog, 2 * kCatalogRecordLength);
  {
    std::FILE* flag = std::fopen(folder.PathOf(kResortFlagFile).c_str(), "wb");
    std::fputs("NEW         ", flag);
    std::fclose(flag);
  }

  TmuxPane pane(folder.path());
  pane.RunFirst("ulimit -v 1048576");  // one gigabyte of address space
  pane.Start("xterm");
  ASSERT_TRUE(Eventually([&] { return MenuIsUp(pane); })) << pane.PlainText();
  pane.Literal("3\rN\r");
  ASSERT_TRUE(Eventually([&] { return pane.Shows("Press any key to exit."); }))
      << pane.PlainText();
  EXPECT_EQ(pane.Row(1).find("An unexpected FATAL error has occurred."), 0u);
  EXPECT_EQ(pane.Row(3).find("Error occured at  0  and was error # 7 "), 0u)
      << pane.Row(3);
  pane.Literal("k");
  ASSERT_TRUE(Eventually([&] { return pane.Ended(); })) << pane.PlainText();
  EXPECT_EQ(pane.Status(), "0\n");
  EXPECT_TRUE(pane.Shows("STOP in FatalErrorHandler: error 7"))
      << pane.PlainText();
  EXPECT_TRUE(HasSetting(pane.Stty(), "echo")) << pane.Stty();
  EXPECT_TRUE(HasSetting(pane.Stty(), "icanon")) << pane.Stty();
  EXPECT_EQ(std::filesystem::file_size(catalog), size);
  EXPECT_EQ(FirstBytes(catalog, head.size()), head);
}

}  // namespace
}  // namespace vorplex::testing
