// TEMPORARY: replaced by the real printer port.
#include "platform/numbered_error.h"
#include "platform/printer_port.h"

namespace vorplex {
namespace {
class MissingPrinter : public PrinterPort {
 public:
  void Open() override { RaiseError(68); }
  void Write(std::span<const uint8_t>) override { RaiseError(68); }
  void Close() override {}
};
}  // namespace

std::unique_ptr<PrinterPort> MakeHostPrinterPort(const std::string&) {
  return std::make_unique<MissingPrinter>();
}

}  // namespace vorplex
