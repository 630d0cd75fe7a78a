#include "shell/printer_channel.h"

#include <cstdint>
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
  for (size_t i = 0; i < bytes.size(); ++i) {
    auto code = static_cast<uint8_t>(bytes[i]);
    if (code == 13) {
      head_column_ = 0;
    } else if (code == 8) {
      if (head_column_ > 0) --head_column_;
    } else if (code >= 32) {
      if (++head_column_ == 80) {
        Write(bytes.substr(start, i + 1 - start));
        Write("\r\n");
        head_column_ = 0;
        start = i + 1;
      }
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

void PrinterChannel::Close() {
  if (!open_) return;
  open_ = false;
  traps_.Attempt([&] { port_.Close(); });
}

}  // namespace vorplex
