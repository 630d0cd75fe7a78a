// The two kinds of host printer behind MakeHostPrinterPort.
#pragma once

#include <memory>
#include <string>

#include "platform/printer_port.h"

namespace vorplex {

// What stands for the first line printer when nothing is named.
inline constexpr char kFirstLinePrinter[] = "/dev/lp0";

// A printer device (parallel or USB), or a file that is appended to and
// created when missing. A missing device is never created.
std::unique_ptr<PrinterPort> MakePathPrinterPort(const std::string& path);

// A command run by /bin/sh whose standard input receives the bytes; the
// job ends when the port is closed.
std::unique_ptr<PrinterPort> MakeSpoolerPrinterPort(const std::string& command);

}  // namespace vorplex
