/*
 * Picks the kind of printer port from the first character of the setting.
 */
#include "platform/printer/host_printer_ports.h"
#include "platform/printer/printer_port.h"

namespace vorplex {

std::unique_ptr<PrinterPort> MakeHostPrinterPort(
    const std::string& setting, std::chrono::milliseconds patience) {
  // "|lpr" runs the command "lpr"; a lone "|" passes on an empty command.
  if (!setting.empty() && setting.front() == '|') {
    return MakeSpoolerPrinterPort(setting.substr(1), patience);
  }
  return MakePathPrinterPort(setting.empty() ? kFirstLinePrinter : setting,
                             patience);
}

}  // namespace vorplex
