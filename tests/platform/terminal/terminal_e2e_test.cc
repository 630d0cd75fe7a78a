// The real program in a real terminal: tmux at 80 x 25 runs build/vorplex,
// the test types keys into it and reads the screen back with its colours.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "platform/terminal/cp437_glyphs.h"
#include "platform/terminal/glyph_table.h"
#include "platform/terminal/terminal_test_screen.h"
#include "support/test_locales.h"
#include "support/test_program.h"
#include "support/tmux_pane.h"

namespace vorplex::testing {
namespace {

// The menu as the program's own screen buffer holds it.
CellGrid MenuCells() {
  TestProgram test;
  test.RunMenu();  // ends at the menu's first wait for a key
  return test.terminal.cells();
}

char32_t Cp437Glyph(uint8_t code) { return kCp437Glyphs[code]; }

// `glyph_of` gives the glyph a code must show as.
void ExpectScreenShows(const AnsiScreen& screen, const CellGrid& cells,
                       char32_t (*glyph_of)(uint8_t) = Cp437Glyph) {
  int wrong = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = cells[(row - 1) * kScreenColumns + column - 1];
      ShownCell expected = ExpectedColours(cell.attribute);
      const ShownCell& shown = screen.At(row, column);
      if (shown.glyph != glyph_of(cell.character) ||
          shown.foreground != expected.foreground ||
          shown.background != expected.background ||
          shown.blink != expected.blink) {
        if (++wrong <= 5) {
          ADD_FAILURE() << "cell " << row << "," << column << ": glyph U+"
                        << std::hex << static_cast<int>(shown.glyph) << std::dec
                        << " colours " << shown.foreground << "/"
                        << shown.background << ", expected code "
                        << int{cell.character} << " attribute "
                        << int{cell.attribute};
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

class RealTerminal : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!TmuxIsInstalled()) GTEST_SKIP() << "tmux is not installed";
  }
  TempFolder folder;
};

TEST_P(RealTerminal, MenuKeysAndEnd) {
  TmuxPane pane(folder.path());
  pane.Start(GetParam());
  ASSERT_TRUE(Eventually([&] { return MenuIsUp(pane); })) << pane.PlainText();

  // The menu, cell for cell with its colours, as the screen buffer has it.
  AnsiScreen screen = pane.Screen();
  EXPECT_TRUE(screen.problems().empty()) << screen.problems().front();
  ExpectScreenShows(screen, MenuCells());
  EXPECT_EQ(screen.At(1, 3).glyph, U'╔');
  EXPECT_EQ(screen.At(22, 77).glyph, U'╝');

  // Typing one character, and redrawing the menu, send only what changed.
  std::string bytes = folder.PathOf("out.bin");
  pane.Tmux("pipe-pane -o " + Quoted("cat >> " + bytes));
  pane.Literal("7");
  ASSERT_TRUE(Eventually([&] { return pane.Row(15).substr(56, 1) == "7"; }));
  ASSERT_TRUE(Eventually([&] { return FileSize(bytes) > 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  long typed = FileSize(bytes);
  EXPECT_LT(typed, 64);
  pane.Keys("Enter");
  ASSERT_TRUE(Eventually([&] { return pane.Row(15).substr(56, 1) == " "; }));
  ASSERT_TRUE(Eventually([&] { return FileSize(bytes) > typed; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_LT(FileSize(bytes) - typed, 100) << "a redraw of the menu";
  pane.Tmux("pipe-pane");

  // The line editor's keys as the terminal sends them.
  pane.Literal("abc def");
  pane.Keys("C-Left IC");
  pane.Literal("Z");
  pane.Keys("Home DC End F5 Up F12 Home Right Right BSpace");
  pane.Keys("C-Right C-Right C-Left");
  pane.Literal("Q");
  EXPECT_TRUE(Eventually([&] {
    return pane.Row(15).substr(56, 10) == "b Qdef    ";
  })) << pane.Row(15);
  pane.Keys("C-End");
  EXPECT_TRUE(Eventually([&] {
    return pane.Row(15).substr(56, 10) == "b Q       ";
  })) << pane.Row(15);
  pane.Keys("Escape");
  EXPECT_TRUE(Eventually([&] {
    return pane.Row(15).substr(56, 10) == "          " &&
           pane.Cursor() == "56,14";
  })) << pane.Row(15);

  // Choice 6: status 0, a black screen, the cursor at the top left, the
  // terminal as it was.
  pane.Literal("6");
  pane.Keys("Enter");
  ASSERT_TRUE(Eventually([&] { return pane.Ended(); }));
  EXPECT_EQ(pane.Status(), "0\n");
  AnsiScreen after = pane.Screen();
  int coloured = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const ShownCell& cell = after.At(row, column);
      if (cell.glyph != U' ' || cell.background != 0) ++coloured;
    }
  }
  EXPECT_EQ(coloured, 0) << pane.PlainText();
  EXPECT_EQ(pane.Cursor(), "0,0");
  EXPECT_EQ(pane.Query("#{cursor_flag}"), "1");
  EXPECT_TRUE(HasSetting(pane.Stty(), "echo")) << pane.Stty();
  EXPECT_TRUE(HasSetting(pane.Stty(), "icanon")) << pane.Stty();
  EXPECT_TRUE(HasSetting(pane.Stty(), "isig")) << pane.Stty();
}

TEST_P(RealTerminal, TerminatedInTheMiddleLeavesTheTerminalUsable) {
  TmuxPane pane(folder.path());
  pane.Start(GetParam(), 80, 25, "printf AFTER");
  ASSERT_TRUE(Eventually([&] { return MenuIsUp(pane); })) << pane.PlainText();
  pane.Keys("Insert");  // a cursor shape of its own
  pane.Literal("12");
  ASSERT_TRUE(Eventually([&] { return pane.Row(15).substr(56, 2) == "12"; }));

  Output("kill -TERM " + pane.ProgramId());
  ASSERT_TRUE(Eventually([&] { return pane.Ended(); }));
  EXPECT_EQ(pane.Status(), "143\n");
  EXPECT_TRUE(HasSetting(pane.Stty(), "echo")) << pane.Stty();
  EXPECT_TRUE(HasSetting(pane.Stty(), "icanon")) << pane.Stty();
  EXPECT_EQ(pane.Query("#{cursor_flag}"), "1");
  // The shell's text after the program shows in the terminal's own colours.
  int row = 0;
  ASSERT_TRUE(Eventually([&] {
    for (row = 1; row <= 25; ++row) {
      if (pane.Row(row).starts_with("AFTER")) return true;
    }
    return false;
  })) << pane.PlainText();
  AnsiScreen screen = pane.Screen();
  for (int column = 1; column <= 5; ++column) {
    const ShownCell& cell = screen.At(row, column);
    EXPECT_EQ(cell.foreground, -1);
    EXPECT_EQ(cell.background, -1);
    EXPECT_FALSE(cell.blink);
  }
  // The program's last screen is still there.
  EXPECT_NE(pane.Row(7).find("SEARCH FOR A FILE"), std::string::npos);
}

// Suspended from outside and continued by the shell's job control, as a
// user does it with kill -TSTP and fg.
TEST_P(RealTerminal, SuspendAndResume) {
  if (Output("command -v bash").empty()) GTEST_SKIP() << "bash is missing";
  TmuxPane pane(folder.path());
  pane.StartShell();
  std::string shell = pane.Query("#{pane_pid}");
  pane.Line(std::string("TERM=") + GetParam() + " " + Quoted(VORPLEX_BINARY));
  ASSERT_TRUE(Eventually([&] { return MenuIsUp(pane); })) << pane.PlainText();
  std::string program;
  std::istringstream(
      ReadText("/proc/" + shell + "/task/" + shell + "/children")) >>
      program;
  ASSERT_FALSE(program.empty());
  std::string tty = pane.Query("#{pane_tty}");
  auto stty = [&] { return Output("stty -a -F " + tty); };
  auto state = [&] {
    std::string stat = ReadText("/proc/" + program + "/stat");
    size_t end = stat.rfind(')');
    return end == std::string::npos ? ' ' : stat[end + 2];
  };
  // Raw while the program runs: Ctrl+C and Ctrl+Z reach it as keys.
  EXPECT_TRUE(HasSetting(stty(), "-isig")) << stty();
  EXPECT_TRUE(HasSetting(stty(), "-icanon")) << stty();

  Output("kill -TSTP " + program);
  ASSERT_TRUE(Eventually([&] { return state() == 'T'; }));
  ASSERT_TRUE(Eventually([&] {
    return pane.PlainText().find("Stopped") != std::string::npos;
  })) << pane.PlainText();
  EXPECT_TRUE(HasSetting(stty(), "icanon")) << stty();
  EXPECT_TRUE(HasSetting(stty(), "echo")) << stty();

  pane.Line("fg");
  EXPECT_TRUE(Eventually([&] { return HasSetting(stty(), "-icanon"); }));
  EXPECT_TRUE(HasSetting(stty(), "-echo"));
  EXPECT_TRUE(HasSetting(stty(), "-isig")) << stty();
  // The whole screen is drawn again over what the shell wrote.
  EXPECT_TRUE(Eventually([&] {
    return pane.PlainText().find("Stopped") == std::string::npos &&
           MenuIsUp(pane);
  })) << pane.PlainText();
  ExpectScreenShows(pane.Screen(), MenuCells());

  pane.Literal("6");
  pane.Keys("Enter");
  ASSERT_TRUE(Eventually([&] { return state() == ' '; }));
}

TEST_P(RealTerminal, SmallWindowWaitsForALargerOne) {
  TmuxPane pane(folder.path());
  pane.Start(GetParam(), 60, 20);
  ASSERT_TRUE(Eventually([&] {
    return pane.PlainText().find("Please make the window 80 x 25 or larger") !=
           std::string::npos;
  })) << pane.PlainText();
  // Keys typed while the screen is hidden are dropped.
  pane.Literal("6");
  pane.Keys("Enter");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(pane.Ended());

  pane.Tmux("resize-window -x 80 -y 25");
  ASSERT_TRUE(Eventually([&] { return MenuIsUp(pane); })) << pane.PlainText();
  ExpectScreenShows(pane.Screen(), MenuCells());
  pane.Literal("6");
  pane.Keys("Enter");
  ASSERT_TRUE(Eventually([&] { return pane.Ended(); }));
  EXPECT_EQ(pane.Status(), "0\n");
}

INSTANTIATE_TEST_SUITE_P(Terminals, RealTerminal,
                         ::testing::Values("tmux-256color", "xterm"),
                         [](const auto& param_info) {
                           std::string name = param_info.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

TEST(RealTerminalStart, RefusesInputOrOutputThatIsNotATerminal) {
  TempFolder folder;
  std::string command = "cd " + Quoted(folder.path()) + " && " +
                        Quoted(VORPLEX_BINARY) +
                        " </dev/null >out.txt 2>err.txt";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadText(folder.PathOf("out.txt")), "");
  std::string error = ReadText(folder.PathOf("err.txt"));
  EXPECT_EQ(error, "vorplex: standard input and output must be a terminal\n");
  EXPECT_FALSE(std::filesystem::exists(folder.PathOf("VORPLEX.DBF")));
}

// A terminal of the C locale gets ASCII only: the frame drawn with + - |,
// typed bytes beyond ASCII dropped.
TEST(RealTerminalCharset, PlainAsciiInTheCLocale) {
  if (!TmuxIsInstalled()) GTEST_SKIP() << "tmux is not installed";
  TempFolder folder;
  TmuxPane pane(folder.path());
  pane.Setenv("LC_ALL", "C");
  pane.Start("xterm");
  ASSERT_TRUE(Eventually([&] { return MenuIsUp(pane); })) << pane.PlainText();
  AnsiScreen screen = pane.Screen();
  ExpectScreenShows(screen, MenuCells(), [](uint8_t code) {
    return static_cast<char32_t>(kCp437AsciiForms[code]);
  });
  EXPECT_EQ(screen.At(1, 3).glyph, U'+');
  EXPECT_EQ(screen.At(2, 3).glyph, U'|');

  pane.Literal("A\u00E9B");  // e acute in UTF-8
  EXPECT_TRUE(Eventually([&] { return pane.Row(15).substr(56, 3) == "AB "; }))
      << pane.Row(15);
  pane.Keys("Escape");
  ASSERT_TRUE(Eventually([&] { return pane.Row(15).substr(56, 3) == "   "; }));
  pane.Line("6");
  ASSERT_TRUE(Eventually([&] { return pane.Ended(); }));
  EXPECT_EQ(pane.Status(), "0\n");
}

// A Latin-1 terminal gets its own bytes for the glyphs it has, and its
// typed bytes are read in that set.
TEST(RealTerminalCharset, Latin1BothWays) {
  if (!TmuxIsInstalled()) GTEST_SKIP() << "tmux is not installed";
  TempFolder folder;
  std::string locale = MakeLocale(folder.path(), "en_US", "ISO-8859-1");
  if (locale.empty()) GTEST_SKIP() << "localedef or locale sources missing";
  TmuxPane pane(folder.path());
  pane.Setenv("LOCPATH", folder.path());
  pane.Setenv("LC_ALL", locale);
  pane.Start("xterm");
  ASSERT_TRUE(Eventually([&] { return MenuIsUp(pane); })) << pane.PlainText();
  // The menu has no glyph of Latin-1 beyond ASCII: tmux shows all of it.
  ExpectScreenShows(pane.Screen(), MenuCells(), [](uint8_t code) {
    static const GlyphTable kLatin1 = GlyphTable::InCharset("ISO-8859-1");
    return static_cast<char32_t>(static_cast<uint8_t>(kLatin1[code][0]));
  });

  // tmux drops the Latin-1 bytes it is given (and no longer knows where
  // its cursor is), so the echo is read from the pane's output.
  std::string bytes = folder.PathOf("out.bin");
  pane.Tmux("pipe-pane -o " + Quoted("cat >> " + bytes));
  pane.Keys("-H 41 e9 fc 42");  // A, e acute, u diaeresis, B in Latin-1
  ASSERT_TRUE(Eventually(
      [&] { return ReadText(bytes).find('B') != std::string::npos; }));
  pane.Tmux("pipe-pane");
  std::string shown = ReadText(bytes);
  size_t e_acute = shown.find('\xE9');
  ASSERT_NE(e_acute, std::string::npos) << shown;
  EXPECT_NE(shown.find('\xFC', e_acute), std::string::npos) << shown;
  EXPECT_EQ(shown.find('\xC3'), std::string::npos) << "UTF-8 written";

  pane.Keys("Escape");
  ASSERT_TRUE(Eventually([&] { return pane.Row(15).substr(56, 4) == "    "; }));
  pane.Line("6");
  ASSERT_TRUE(Eventually([&] { return pane.Ended(); }));
  EXPECT_EQ(pane.Status(), "0\n");
}

}  // namespace
}  // namespace vorplex::testing
