// The printouts on a real printer port that cannot be opened or written:
// the error reaches the program-wide trap and nothing is left open.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/printer/printer_port.h"
#include "printouts/listing_printout.h"
#include "shell/error_handlers.h"
#include "shell/session.h"
#include "shell/traps.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

struct PrinterFileCase {
  const char* name;
  std::string setting;  // empty: a folder of the test
  const char* message;
  int error;
};

TEST(PrinterFault, AListingToAPrinterFileThatCannotBeWrittenIsReported) {
  const std::vector<PrinterFileCase> cases = {
      // A printer device that takes no more bytes is out of paper.
      {"FullDevice", "/dev/full", "An unexpected FATAL error has occurred.",
       27},
      // A printer that cannot be opened is unavailable.
      {"Folder", "", "The drive you named is unavailable.", 68},
      {"EmptySpoolerCommand", "|", "The drive you named is unavailable.", 68},
  };
  for (const PrinterFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestProgram test;
    test.WriteCatalog({MakeRecord("ONE.TXT", 1), MakeRecord("TWO.TXT", 2)});
    std::string setting = c.setting.empty() ? test.folder.path() : c.setting;
    std::unique_ptr<PrinterPort> port = MakeHostPrinterPort(setting);
    Session program(Devices{test.terminal, *port, test.drives, *test.files});
    test.terminal.Type("z");  // the report's key
    int status = -1;
    try {
      ArmFatalErrorHandler(program);
      ListingPrintout(program);
    } catch (const ProgramExit& exit) {
      status = exit.status();
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(test.Row(1).substr(0, std::string(c.message).size()), c.message);
    EXPECT_NE(test.Row(3).find("was error # " + std::to_string(c.error)),
              std::string::npos)
        << test.Row(3);
    // Only an unexpected error stops with a stop line.
    bool stopped = false;
    for (int row = 1; row <= 25; ++row) {
      stopped = stopped || test.Row(row).starts_with("STOP in ");
    }
    EXPECT_EQ(stopped, c.error != 68);
    EXPECT_FALSE(program.files().IsOpen(1));
    EXPECT_EQ(test.ReadCatalog().size(), 2u);
  }
}

}  // namespace
}  // namespace vorplex::testing
