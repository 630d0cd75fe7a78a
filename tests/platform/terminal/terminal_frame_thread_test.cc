// The window resized while a frame waits for the frame thread: the frame
// goes out as a whole repaint. The resize flag is set by the signal handler
// on the program's thread and read by the frame thread, which the thread
// sanitizer build checks.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "platform/terminal/host_terminal.h"
#include "support/no_threads_to_spare.h"
#include "support/own_terminal.h"

namespace vorplex::testing {
namespace {

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(FrameThread, AResizeWhileAFrameWaitsRepaintsTheWholeScreen) {
  ChildEnd end = RunOnOwnTerminal([] {
    std::string error;
    auto terminal = OpenHostTerminal("UTF-8", error);
    if (!terminal) _exit(90);
    CellGrid cells{};
    terminal->Show(cells, CursorView{}, kAllRows, true);
    cells[0].character = 'X';
    terminal->Show(cells, CursorView{}, 1u, false);
    raise(SIGWINCH);
    // Time for the frame thread to send the frame; should it not, the
    // frame goes out when the terminal closes, the same way.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    terminal.reset();
    _exit(0);
  });
  ASSERT_TRUE(WIFEXITED(end.status)) << end.status;
  EXPECT_EQ(WEXITSTATUS(end.status), 0);
  // The first frame, then the resized one: both clear the screen.
  EXPECT_EQ(Count(end.output, "\x1b[2J"), 2u);
  EXPECT_NE(end.output.find('X'), std::string::npos);
}

// Frames that need not be shown at once still go out on their own, each
// after the frame thread has gone idle. The child ends without closing the
// terminal, so only the frame thread can have sent them.
TEST(FrameThread, DeferredFramesGoOutWithoutAnotherShow) {
  ChildEnd end = RunOnOwnTerminal([] {
    std::string error;
    auto terminal = OpenHostTerminal("UTF-8", error);
    if (!terminal) _exit(90);
    CellGrid cells{};
    terminal->Show(cells, CursorView{}, kAllRows, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cells[0].character = 'P';
    terminal->Show(cells, CursorView{}, 1u, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cells[1].character = 'Q';
    terminal->Show(cells, CursorView{}, 1u, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    _exit(0);
  });
  ASSERT_TRUE(WIFEXITED(end.status)) << end.status;
  EXPECT_EQ(WEXITSTATUS(end.status), 0);
  EXPECT_NE(end.output.find('P'), std::string::npos);
  EXPECT_NE(end.output.find('Q'), std::string::npos);
}

// What SIGTERM did before the terminal: a pause, in which the frame thread
// could still write, then the end.
void PauseAndEnd(int) {
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  _exit(0);
}

// A frame deferred when a signal ends the program is never sent: the
// terminal is put back, and the frame thread writes nothing after it.
TEST(FrameThread, SendsNothingOnceTheProgramIsEnding) {
  ChildEnd end = RunOnOwnTerminal([] {
    std::signal(SIGTERM, PauseAndEnd);
    std::string error;
    auto terminal = OpenHostTerminal("UTF-8", error);
    if (!terminal) _exit(90);
    CellGrid cells{};
    terminal->Show(cells, CursorView{}, kAllRows, true);
    cells[0].character = 'Z';
    terminal->Show(cells, CursorView{}, 1u, false);
    raise(SIGTERM);
    _exit(91);
  });
  ASSERT_TRUE(WIFEXITED(end.status)) << end.status;
  EXPECT_EQ(WEXITSTATUS(end.status), 0);
  EXPECT_EQ(end.output.find('Z'), std::string::npos) << end.output;
}

// Where no thread can start, the terminal sends every frame at once. The
// child ends without closing the terminal, so only Show can have sent it.
TEST(FrameThread, WithoutAThreadEveryFrameGoesOutAtOnce) {
  ChildEnd end = RunOnOwnTerminal([] {
    const NoThreadsToSpare no_threads;
    std::string error;
    auto terminal = OpenHostTerminal("UTF-8", error);
    if (!terminal) _exit(90);
    CellGrid cells{};
    cells[0].character = 'W';
    terminal->Show(cells, CursorView{}, kAllRows, false);
    _exit(0);
  });
  ASSERT_TRUE(WIFEXITED(end.status)) << end.status;
  EXPECT_EQ(WEXITSTATUS(end.status), 0);
  EXPECT_NE(end.output.find('W'), std::string::npos) << end.output;
}

}  // namespace
}  // namespace vorplex::testing
