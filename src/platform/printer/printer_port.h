// What stands for the first line printer: a byte sink that can fail with
// the printer error numbers (68 not there, 24 not ready, 27 out of paper,
// 25 fault, 57 other failures).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace vorplex {

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // Opens the printer; raises 68 when there is none.
  virtual void Open() = 0;
  // Sends the bytes at once; raises a printer error number on failure, the
  // bytes before the failure staying sent.
  virtual void Write(std::span<const uint8_t> bytes) = 0;
  // Ends the job; a spooler that failed raises 25.
  virtual void Close() = 0;
  // Hands over any bytes the port still holds (a file printer gathers them
  // into larger writes); called before every wait for a key.
  virtual void Flush() {}

  // A port that gathers bytes may lend the free room of its buffer: bytes
  // written there are sent as by Write once Commit counts them, and stay
  // unsent until then. The room is valid until the next other call; empty
  // when the port lends none.
  virtual std::span<uint8_t> LendRoom() { return {}; }
  // Takes the first `count` bytes of the room last lent; never fails.
  virtual void Commit(size_t /*count*/) {}
};

// How long a printer may accept no byte, and a spooler may run on after its
// input was closed, before it counts as not ready (24).
inline constexpr std::chrono::milliseconds kPrinterPatience =
    std::chrono::seconds(30);

// The printer named by the setting (a device, a file, or "|command");
// empty means the first parallel printer.
std::unique_ptr<PrinterPort> MakeHostPrinterPort(
    const std::string& setting,
    std::chrono::milliseconds patience = kPrinterPatience);

}  // namespace vorplex
