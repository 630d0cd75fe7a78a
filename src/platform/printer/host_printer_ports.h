// The two kinds of host printer behind MakeHostPrinterPort.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/printer/printer_port.h"

namespace vorplex {

// What stands for the first line printer when nothing is named.
inline constexpr char kFirstLinePrinter[] = "/dev/lp0";

// A printer device (parallel or USB), or a file that is appended to and
// created when missing. A missing device is never created. A named pipe
// that takes no byte for `patience` is not ready.
std::unique_ptr<PrinterPort> MakePathPrinterPort(
    const std::string& path,
    std::chrono::milliseconds patience = kPrinterPatience);

// A command run by /bin/sh whose standard input receives the bytes; the
// job ends when the port is closed. A command that takes no byte for
// `patience`, or runs on for `patience` after its input was closed, is not
// ready and is left to the system.
std::unique_ptr<PrinterPort> MakeSpoolerPrinterPort(
    const std::string& command,
    std::chrono::milliseconds patience = kPrinterPatience);

}  // namespace vorplex
