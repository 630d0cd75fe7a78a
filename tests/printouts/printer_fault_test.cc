// The printouts on a real printer port whose file cannot be written: the
// error reaches the program-wide trap and nothing is left open.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/host_printer_ports.h"
#include "printouts/listing_printout.h"
#include "shell/error_handlers.h"
#include "shell/program.h"
#include "shell/traps.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

struct PrinterFileCase {
  const char* name;
  std::string path;  // empty: a folder of the test
  const char* message;
  int error;
};

TEST(PrinterFault, AListingToAPrinterFileThatCannotBeWrittenIsReported) {
  const std::vector<PrinterFileCase> cases = {
      // A printer device that takes no more bytes is out of paper.
      {"FullDevice", "/dev/full", "An unexpected FATAL error has occurred.",
       27},
      {"Folder", "", "An unexpected FATAL error has occurred.", 75},
  };
  for (const PrinterFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestProgram test;
    test.WriteCatalog({MakeRecord("ONE.TXT", 1), MakeRecord("TWO.TXT", 2)});
    std::string path = c.path.empty() ? test.folder.path() : c.path;
    std::unique_ptr<PrinterPort> port = MakePathPrinterPort(path);
    Program program(Devices{test.terminal, *port, test.drives, *test.files});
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
    EXPECT_FALSE(program.files().IsOpen(1));
    EXPECT_EQ(test.ReadCatalog().size(), 2u);
  }
}

}  // namespace
}  // namespace vorplex::testing
