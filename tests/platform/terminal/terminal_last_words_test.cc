// The ways a program can end abruptly: each run in a child process on a
// terminal of its own, with bytes held by a file printer. Whatever ends
// it, the terminal gets its settings back and the held bytes reach the
// file.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/base/helper_thread.h"
#include "platform/printer/printer_port.h"
#include "platform/terminal/host_terminal.h"
#include "support/own_terminal.h"
#include "support/test_program.h"
#include "support/tmux_pane.h"

namespace vorplex::testing {
namespace {

bool Cooked(const termios& settings) {
  return (settings.c_lflag & ECHO) != 0 && (settings.c_lflag & ICANON) != 0 &&
         (settings.c_lflag & ISIG) != 0;
}

constexpr char kWritten[] = "LINE ONE\r\n";
constexpr char kCommitted[] = "LINE TWO\r\n";
constexpr char kHeld[] = "LINE ONE\r\nLINE TWO\r\n";

// Puts `text` into the room the port lends, and counts it when `commit`.
void PutIntoLentRoom(PrinterPort& port, std::string_view text, bool commit) {
  const std::span<uint8_t> room = port.LendRoom();
  if (room.size() < text.size()) _exit(93);
  std::memcpy(room.data(), text.data(), text.size());
  if (commit) port.Commit(text.size());
}

// In the child: the terminal in raw mode and a file printer holding kHeld,
// written and put into its lent room, and bytes in the room not yet counted.
std::unique_ptr<Terminal> RawTerminalAndHeldBytes(
    const std::string& printer_file, std::unique_ptr<PrinterPort>& printer) {
  std::string error;
  auto terminal = OpenHostTerminal("UTF-8", error);
  if (!terminal) _exit(90);
  termios raw{};
  tcgetattr(STDIN_FILENO, &raw);
  if (Cooked(raw)) _exit(91);
  printer = MakeHostPrinterPort(printer_file);
  printer->Open();
  const std::string_view written = kWritten;
  printer->Write(
      {reinterpret_cast<const uint8_t*>(written.data()), written.size()});
  PutIntoLentRoom(*printer, kCommitted, true);
  PutIntoLentRoom(*printer, "NOT COUNTED", false);
  return terminal;
}

// Maps a page of a file, cuts the file off and reads the page on a helper
// thread: the host answers with SIGBUS.
void TouchTruncatedMapping() {
  char path[] = "/tmp/vorplex-mapped-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0 || ftruncate(fd, 4096) != 0) _exit(94);
  auto* page = static_cast<volatile char*>(
      mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
  unlink(path);
  if (page == MAP_FAILED || ftruncate(fd, 0) != 0) _exit(95);
  StartHelperThread([page](std::stop_token) { (void)page[0]; }).join();
}

struct EndCase {
  const char* name;
  std::function<void()> end;
  int signal;  // that the child dies of
  friend void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
};

class AbruptEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(AbruptEnd, RestoresTheTerminalAndHandsOverHeldBytes) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A sanitizer takes the faults itself and ends the process its own way.
  if (GetParam().signal == SIGSEGV || GetParam().signal == SIGBUS) {
    GTEST_SKIP() << "faults are the sanitizer's";
  }
#endif
  TempFolder folder;
  const std::string printer_file = folder.PathOf("PRINTER.TXT");
  ChildEnd end = RunOnOwnTerminal([&] {
    std::unique_ptr<PrinterPort> printer;
    auto terminal = RawTerminalAndHeldBytes(printer_file, printer);
    GetParam().end();
    _exit(92);
  });
  ASSERT_TRUE(WIFSIGNALED(end.status)) << end.status;
  EXPECT_EQ(WTERMSIG(end.status), GetParam().signal);
  EXPECT_TRUE(Cooked(end.after));
  EXPECT_EQ(ReadText(printer_file), kHeld);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AbruptEnd,
    ::testing::Values(
        EndCase{"Term", [] { raise(SIGTERM); }, SIGTERM},
        EndCase{"Hup", [] { raise(SIGHUP); }, SIGHUP},
        EndCase{"Abort", [] { std::abort(); }, SIGABRT},
        EndCase{"SegmentationFault", [] { raise(SIGSEGV); }, SIGSEGV},
        // A page of a mapped file that is no longer there, touched on a
        // helper thread, as the sort's workers touch the catalogue's view.
        EndCase{"BusErrorOnAHelperThread", [] { TouchTruncatedMapping(); },
                SIGBUS},
        EndCase{"Terminate", [] { std::terminate(); }, SIGABRT},
        // Thrown where no handler stands anywhere above it, as from main.
        EndCase{"UncaughtException",
                [] {
                  pthread_t thread;
                  pthread_create(
                      &thread, nullptr,
                      [](void*) -> void* {
                        throw std::runtime_error("unexpected");
                      },
                      nullptr);
                  pthread_join(thread, nullptr);
                },
                SIGABRT}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A handler the program was started with still runs, and finds the terminal
// already restored.
TEST(AbruptEnd, TheOldHandlerRunsAfterTheTerminalIsBack) {
  TempFolder folder;
  ChildEnd end = RunOnOwnTerminal([&] {
    struct sigaction old_handler {};
    old_handler.sa_handler = [](int) {
      termios now{};
      tcgetattr(STDIN_FILENO, &now);
      _exit(Cooked(now) ? 42 : 43);
    };
    sigaction(SIGTERM, &old_handler, nullptr);
    std::unique_ptr<PrinterPort> printer;
    auto terminal =
        RawTerminalAndHeldBytes(folder.PathOf("PRINTER.TXT"), printer);
    raise(SIGTERM);
    _exit(92);
  });
  ASSERT_TRUE(WIFEXITED(end.status)) << end.status;
  EXPECT_EQ(WEXITSTATUS(end.status), 42);
}

}  // namespace
}  // namespace vorplex::testing
