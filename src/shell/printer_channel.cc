#include "shell/printer_channel.h"

#include <cstdint>
#include <cstring>
#include <span>

namespace vorplex {

void PrinterChannel::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  if (held_ > 0) {
    pending_.append(bytes);
    return;
  }
  traps_.Attempt([&] {
    if (!open_) {
      port_.Open();
      open_ = true;
    }
    port_.Write(std::span<const uint8_t>(
        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  });
}

void PrinterChannel::Send(std::string_view bytes) {
  size_t start = 0;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t run_end = at;
    // Eight bytes at a time while none of them is below 32.
    constexpr uint64_t kOnes = 0x0101010101010101u;
    while (run_end + 8 <= bytes.size()) {
      uint64_t eight;
      std::memcpy(&eight, bytes.data() + run_end, 8);
      if (((eight - 32 * kOnes) & ~eight & 128 * kOnes) != 0) break;
      run_end += 8;
    }
    while (run_end < bytes.size() &&
           static_cast<uint8_t>(bytes[run_end]) >= 32) {
      ++run_end;
    }
    const auto run = static_cast<int>(run_end - at);
    if (head_column_ + run < 80) {
      head_column_ += run;
      at = run_end;
    } else {
      // The 80th printable character is followed at once by CR LF.
      at += static_cast<size_t>(80 - head_column_);
      Write(bytes.substr(start, at - start));
      Write("\r\n");
      head_column_ = 0;
      start = at;
      continue;
    }
    if (at == bytes.size()) break;
    const auto code = static_cast<uint8_t>(bytes[at++]);
    if (code == 13) {
      head_column_ = 0;
    } else if (code == 8 && head_column_ > 0) {
      --head_column_;
    }
  }
  Write(bytes.substr(start));
}

void PrinterChannel::Release() {
  if (held_ == 0 || --held_ > 0) return;
  struct Emptied {
    std::string& bytes;
    ~Emptied() { bytes.clear(); }
  } emptied{pending_};
  Write(pending_);
}

void PrinterChannel::Abandon() {
  if (held_ == 0 || --held_ > 0) return;
  pending_.clear();
}

void PrinterChannel::Flush() {
  if (!open_) return;
  traps_.Attempt([&] { port_.Flush(); });
}

void PrinterChannel::Close() {
  if (!open_) return;
  open_ = false;
  traps_.Attempt([&] { port_.Close(); });
}

}  // namespace vorplex
