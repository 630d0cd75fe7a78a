// The byte stream to the line printer: opened by the first byte sent while
// closed, a head column of printable characters, CR LF after the 80th.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/processor_features.h"
#include "platform/printer/printer_port.h"
#include "shell/traps.h"

namespace vorplex {

// How many of `bytes` are printable (32 and above), or -1 when one of them
// moves the head back (CR or BS); the same by every `path`.
int PrintableCount(std::string_view bytes, VectorPath path = WidestPath());

class PrinterChannel {
 public:
  PrinterChannel(PrinterPort& port, Traps& traps)
      : port_(port), traps_(traps) {}

  // Sends the bytes unchanged and at once, each write through the traps;
  // while the channel is held they wait for Release instead.
  void Send(std::string_view bytes);
  // Send of bytes whose PrintableCount the caller has taken: `printable`.
  void SendCounted(std::string_view bytes, int printable);
  // Sends CR LF: the head returns to column 0.
  void SendLineEnd() {
    head_column_ = 0;
    Write("\r\n");
  }
  // Sends `line` and CR LF as one print statement into the room the port
  // has lent, when they fit it and `line` is shorter than the room left on
  // the printed line: no byte can then take the head to the 80th column, so
  // the bytes go out unchanged and the head ends in column 0. Returns false,
  // having sent nothing, otherwise.
  bool SendShortLine(std::string_view line) {
    const size_t size = line.size();
    if (held_ != 0 || size >= static_cast<size_t>(80 - head_column_) ||
        size + 2 > room_.size()) {
      return false;
    }
    uint8_t* const at = room_.data();
    std::memcpy(at, line.data(), size);
    at[size] = '\r';
    at[size + 1] = '\n';
    port_.Commit(size + 2);
    room_ = room_.subspan(size + 2);
    head_column_ = 0;
    return true;
  }
  // Closes the port; the head column survives.
  void Close();
  // Hands over whatever the port still holds.
  void Flush();
  bool is_open() const { return open_; }
  // Printable characters already on the current line, 0 to 80.
  int head_column() const { return head_column_; }

  // Hold and Release bracket one print statement, whose bytes then reach
  // the port in one write when the outermost Release comes.
  void Hold() { ++held_; }
  void Release();
  // Drops what the statement held: it was cut short by an error.
  void Abandon();

 private:
  // While held, bytes gather for the statement: in the room the port lends
  // while they fit it, else in pending_.
  void Write(std::string_view bytes) {
    if (bytes.empty()) return;
    if (held_ == 0) {
      WriteNow(bytes);
    } else if (pending_.empty() && bytes.size() <= room_.size() - lent_) {
      std::memcpy(room_.data() + lent_, bytes.data(), bytes.size());
      lent_ += bytes.size();
    } else {
      Gather(bytes);
    }
  }
  void Gather(std::string_view bytes);
  // Moves the statement's bytes out of the lent room, which the port's
  // next call ends.
  void ReturnRoom();
  void WriteNow(std::string_view bytes);

  PrinterPort& port_;
  Traps& traps_;
  bool open_ = false;
  int head_column_ = 0;
  int held_ = 0;
  std::string pending_;
  std::span<uint8_t> room_;  // lent by the port
  size_t lent_ = 0;          // bytes of the held statement in room_
};

}  // namespace vorplex
