// A terminal for the benchmarks: keys from a short script, then blanks for
// every further wait; counts what a real terminal would have to show.
#pragma once

#include <deque>
#include <optional>
#include <string_view>

#include "platform/terminal.h"

namespace vorplex::bench {

class BenchTerminal : public Terminal {
 public:
  void Type(std::string_view characters) {
    for (char c : characters) keys_.push_back(PcKey{static_cast<uint8_t>(c), 0});
  }
  void Show(const CellGrid&, const CursorView&, bool urgent) override {
    ++shows_;
    if (urgent) ++urgent_shows_;
  }
  std::optional<PcKey> ReadKey(bool wait) override {
    if (!wait) return std::nullopt;
    ++waits_;
    if (keys_.empty()) return PcKey{' ', 0};
    PcKey key = keys_.front();
    keys_.pop_front();
    return key;
  }
  void Beep() override {}

  long shows() const { return shows_; }
  long urgent_shows() const { return urgent_shows_; }
  long waits() const { return waits_; }

 private:
  std::deque<PcKey> keys_;
  long shows_ = 0;
  long urgent_shows_ = 0;
  long waits_ = 0;
};

}  // namespace vorplex::bench
