// A terminal for the benchmarks: keys from a short script, then a blank for
// every further wait. It keeps the frames it is shown and sends them through
// the real screen writer at most about 60 times a second, as the user's
// terminal does, counting the bytes a real terminal would receive.
#pragma once

#include <time.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/terminal/screen_writer.h"
#include "platform/terminal/terminal.h"

namespace vorplex::bench {

// The kernel's coarse monotonic clock: read for every line at a fraction
// of the precise clock's cost, which the user's terminal does not pay for
// every line either. It runs in steps of resolution().
struct CoarseClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<CoarseClock>;
  static constexpr bool is_steady = true;
  static time_point now() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return time_point(std::chrono::seconds(now.tv_sec) +
                      std::chrono::nanoseconds(now.tv_nsec));
  }
  static duration resolution() {
    timespec step{};
    ::clock_getres(CLOCK_MONOTONIC_COARSE, &step);
    return std::chrono::seconds(step.tv_sec) +
           std::chrono::nanoseconds(step.tv_nsec);
  }
};

class BenchTerminal : public Terminal {
 public:
  using Clock = CoarseClock;
  static constexpr auto kFrameInterval = std::chrono::microseconds(16'667);

  void Type(std::string_view characters) {
    for (char c : characters) {
      keys_.push_back(PcKey{static_cast<uint8_t>(c), 0});
    }
  }
  // Called at every wait for a key with the frame then shown.
  void OnWait(std::function<void(const CellGrid&)> observer) {
    on_wait_ = std::move(observer);
  }

  void Show(const CellGrid& cells, const CursorView& cursor,
            uint32_t changed_rows, bool urgent) override {
    ++shows_;
    // The user's terminal copies the rows that changed.
    CopyChangedRows(cells, frame_, changed_rows);
    cursor_ = cursor;
    Clock::time_point now = Clock::now();
    // One step more, so that frames are never closer than the interval.
    if (urgent || now - last_sent_ >= kFrameInterval + clock_step_) {
      Send(now);
    } else {
      pending_ = true;
    }
  }
  std::optional<PcKey> ReadKey(bool wait) override {
    if (!wait) return std::nullopt;
    if (pending_) Send(Clock::now());
    ++waits_;
    if (on_wait_) on_wait_(frame_);
    if (keys_.empty()) return PcKey{' ', 0};
    PcKey key = keys_.front();
    keys_.pop_front();
    return key;
  }
  void Beep() override {}

  // Frames handed over, frames written and the bytes written for them.
  int64_t shows() const { return shows_; }
  int64_t updates() const { return updates_; }
  int64_t bytes() const { return bytes_; }
  int64_t waits() const { return waits_; }

 private:
  void Send(Clock::time_point now) {
    pending_ = false;
    last_sent_ = now;
    size_t sent = writer_.Update(frame_, cursor_).size();
    if (sent > 0) {
      ++updates_;
      bytes_ += static_cast<int64_t>(sent);
    }
  }

  std::deque<PcKey> keys_;
  std::function<void(const CellGrid&)> on_wait_;
  ScreenWriter writer_;
  CellGrid frame_{};
  CursorView cursor_;
  bool pending_ = false;
  Clock::time_point last_sent_;
  Clock::duration clock_step_ = Clock::resolution();
  int64_t shows_ = 0;
  int64_t updates_ = 0;
  int64_t bytes_ = 0;
  int64_t waits_ = 0;
};

}  // namespace vorplex::bench
