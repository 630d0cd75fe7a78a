#include "platform/printer/printer_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/lp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/numbered_error.h"
#include "platform/printer/host_printer_ports.h"
#include "platform/printer/printer_status.h"
#include "support/test_program.h"
#include "support/tmux_pane.h"

namespace vorplex::testing {
namespace {

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The error number `operation` raises, 0 when it raises none.
template <class Operation>
int ErrorOf(Operation&& operation) {
  try {
    operation();
  } catch (const NumberedError& error) {
    return error.number();
  }
  return 0;
}

TEST(PrinterPort, FileIsCreatedThenAppendedTo) {
  TempFolder folder;
  const std::string path = folder.PathOf("PRINTER.TXT");
  auto port = MakeHostPrinterPort(path);
  port->Open();
  port->Write(Bytes("ONE\r\n"));
  // A file printer gathers bytes into larger writes; a flush hands them over.
  port->Flush();
  EXPECT_EQ(Contents(path), "ONE\r\n");
  port->Write(Bytes("TWO\r\n"));
  port->Close();
  EXPECT_EQ(Contents(path), "ONE\r\nTWO\r\n");
  port->Open();
  port->Write(Bytes(std::string_view("\f\0\x14", 3)));
  port->Close();
  EXPECT_EQ(Contents(path), std::string("ONE\r\nTWO\r\n\f\0\x14", 13));
}

TEST(PrinterPort, NamedPipeWhoseReaderLeftRaisesTwentyFive) {
  TempFolder folder;
  const std::string path = folder.PathOf("pipe");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto port = MakeHostPrinterPort(path);
  port->Open();
  port->Write(Bytes("ONE"));
  char got[8] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 3);
  ::close(reader);
  // No SIGPIPE ends the process: the write reports the broken pipe.
  EXPECT_EQ(ErrorOf([&] { port->Write(Bytes("TWO")); }), 25);
  port->Close();
}

TEST(PrinterPort, NamedPipeWhoseReaderTakesNothingRaisesTwentyFour) {
  TempFolder folder;
  const std::string path = folder.PathOf("pipe");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto port = MakePathPrinterPort(path, std::chrono::milliseconds(100));
  port->Open();
  const std::string block(1 << 20, 'x');  // more than any pipe holds
  EXPECT_EQ(ErrorOf([&] { port->Write(Bytes(block)); }), 24);
  ::close(reader);
  port->Close();
}

TEST(PrinterPort, SpoolerCommandReceivesTheBytes) {
  TempFolder folder;
  const std::string path = folder.PathOf("spooled");
  auto port = MakeHostPrinterPort("|cat > '" + path + "'");
  port->Open();
  port->Write(Bytes("LINE 1\r\n"));
  port->Write(Bytes("LINE 2\r\n"));
  port->Close();
  EXPECT_EQ(Contents(path), "LINE 1\r\nLINE 2\r\n");
  // A second job runs the command again.
  port->Open();
  port->Write(Bytes("AGAIN"));
  port->Close();
  EXPECT_EQ(Contents(path), "AGAIN");
}

// A printer that cannot be opened, for whatever reason, is unavailable.
TEST(PrinterPort, OpenFailures) {
  TempFolder folder;
  std::filesystem::create_directory(folder.PathOf("dir"));
  struct Case {
    std::string setting;
    int error;
  };
  const Case cases[] = {
      {"/dev/vorplex-no-such-printer", 68},
      {folder.PathOf("missing-folder/PRINTER.TXT"), 68},
      {folder.PathOf("dir"), 68},
      {"|", 68},
  };
  for (const Case& c : cases) {
    auto port = MakeHostPrinterPort(c.setting);
    EXPECT_EQ(ErrorOf([&] { port->Open(); }), c.error) << c.setting;
  }
  EXPECT_FALSE(std::filesystem::exists("/dev/vorplex-no-such-printer"));
}

TEST(PrinterPort, FailingSpoolerRaisesTwentyFive) {
  // A command that fails at its end, one that cannot be found, and one that
  // stops reading: the job reports 25 once, at a write or at the close,
  // and the program is not killed by the closed pipe.
  for (const char* command :
       {"|cat > /dev/null; exit 3", "|vorplex-no-such-spooler-command",
        "|exec 0<&-; sleep 0"}) {
    SCOPED_TRACE(command);
    auto port = MakeHostPrinterPort(command);
    port->Open();
    const std::string block(4096, 'x');
    int write_error = 0;
    for (int i = 0; i < 1000 && write_error == 0; ++i) {
      write_error = ErrorOf([&] { port->Write(Bytes(block)); });
    }
    int close_error = ErrorOf([&] { port->Close(); });
    if (write_error != 0) {
      EXPECT_EQ(write_error, 25);
      EXPECT_EQ(close_error, 0);
    } else {
      EXPECT_EQ(close_error, 25);
    }
  }
}

// The process ids a spooler command wrote to `file`, one a line.
std::vector<std::string> IdsIn(const std::string& file) {
  std::istringstream lines(Contents(file));
  std::vector<std::string> ids;
  for (std::string id; lines >> id;) ids.push_back(id);
  return ids;
}

// A short patience, so that a stalled printer is found out at once.
constexpr std::chrono::milliseconds kShortPatience(100);

class SpoolerTrouble : public ::testing::Test {
 protected:
  ~SpoolerTrouble() override {
    for (const std::string& id : IdsIn(ids_)) {
      Output("kill -KILL " + id + " 2>/dev/null");
    }
  }
  // Runs `command` with $IDS naming the file for the ids it wants killed.
  std::unique_ptr<PrinterPort> Spooler(const std::string& command) {
    return MakeSpoolerPrinterPort("IDS=" + Quoted(ids_) + "; " + command,
                                  kShortPatience);
  }
  std::vector<std::string> Ids() const { return IdsIn(ids_); }

  TempFolder folder_;
  const std::string ids_ = folder_.PathOf("ids");
};

// A command that has ended with a failure while something else still holds
// its input open: the next write reports the fault.
TEST_F(SpoolerTrouble, EndedWithAFailureRaisesTwentyFiveAtTheNextWrite) {
  auto port = Spooler(
      "exec 3<&0; sleep 100000 <&3 >/dev/null 2>&1 & "
      "echo $! >> \"$IDS\"; "
      "echo $$ >> \"$IDS\"; exit 3");
  port->Open();
  ASSERT_TRUE(Eventually([&] { return Ids().size() == 2; }));
  const std::string spooler = Ids()[1];
  ASSERT_TRUE(Eventually([&] { return ProcessEnded(spooler); }));
  EXPECT_EQ(ErrorOf([&] { port->Write(Bytes("LINE\r\n")); }), 25);
  EXPECT_EQ(ErrorOf([&] { port->Close(); }), 0);  // already reported
}

// A command that takes no byte, and one that runs on after its input was
// closed, are printers that are not ready; neither is waited for again.
TEST_F(SpoolerTrouble, StallingOrLingeringRaisesTwentyFour) {
  auto stalling = Spooler("echo $$ >> \"$IDS\"; exec sleep 100000");
  stalling->Open();
  const std::string block(1 << 20, 'x');  // more than any pipe holds
  EXPECT_EQ(ErrorOf([&] { stalling->Write(Bytes(block)); }), 24);
  EXPECT_EQ(ErrorOf([&] { stalling->Close(); }), 0);

  auto lingering =
      Spooler("echo $$ >> \"$IDS\"; cat >/dev/null; exec sleep 100000");
  lingering->Open();
  EXPECT_EQ(ErrorOf([&] { lingering->Write(Bytes("LINE\r\n")); }), 0);
  EXPECT_EQ(ErrorOf([&] { lingering->Close(); }), 24);

  ASSERT_EQ(Ids().size(), 2u);
  for (const std::string& id : Ids()) EXPECT_FALSE(ProcessEnded(id)) << id;
}

TEST(PrinterPort, SucceedingSpoolerClosesQuietly) {
  auto port = MakeHostPrinterPort("|cat > /dev/null");
  port->Open();
  EXPECT_EQ(ErrorOf([&] { port->Write(Bytes("X")); }), 0);
  EXPECT_EQ(ErrorOf([&] { port->Close(); }), 0);
}

TEST(PrinterPort, CharacterDeviceIsWrittenAsItIs) {
  auto port = MakeHostPrinterPort("/dev/null");
  EXPECT_EQ(ErrorOf([&] {
              port->Open();
              port->Write(Bytes("discarded"));
              port->Close();
            }),
            0);
}

TEST(PrinterStatus, StatusLinesGiveTheErrorNumbers) {
  struct Case {
    int status;
    int error;
  };
  const int well = LP_PERRORP | LP_PSELECD | LP_PBUSY;
  const Case cases[] = {
      {well, 0},
      {well & ~LP_PBUSY, 0},         // busy printing
      {LP_PSELECD | LP_POUTPA, 27},  // paper out, error raised
      {LP_POUTPA, 27},               // paper out and off line
      {LP_PBUSY, 24},                // off line
      {LP_PSELECD | LP_PBUSY, 25},   // fault
      {LP_PERRORP | LP_POUTPA, 0},   // error line not raised
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrinterStatusError(c.status), c.error) << std::hex << c.status;
  }
}

}  // namespace
}  // namespace vorplex::testing
