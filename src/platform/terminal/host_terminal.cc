// The user's terminal: a TtySession for the device and its signals, a
// ScreenWriter for the output and a KeyDecoder for the input, with the
// glyphs and typed bytes in the terminal's character set. Frames that
// need not be shown at once are written by a small helper thread at most
// about 60 times a second, so that long work printing for every record
// costs almost nothing and its last text is still shown while it runs.
#include "platform/terminal/host_terminal.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/base/helper_thread.h"
#include "platform/base/mutex.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/screen_writer.h"
#include "platform/terminal/terminal_charset.h"
#include "platform/terminal/terminal_strings.h"
#include "platform/terminal/tty_session.h"

namespace vorplex {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kFrameInterval = std::chrono::microseconds(16'667);
// How long a lone Esc waits for the rest of a possible key sequence.
constexpr auto kEscapePause = std::chrono::milliseconds(40);

constexpr char kSmallWindowNotice[] =
    "\x1b[0m\x1b[2J\x1b[H"
    "Please make the window 80 x 25 or larger";

class HostTerminal : public Terminal {
 public:
  HostTerminal(std::unique_ptr<TtySession> tty, const TerminalStrings& strings,
               TerminalCharset charset)
      : tty_(std::move(tty)),
        writer_(strings.cursor, std::move(charset.glyphs)),
        typed_(std::move(charset.typed)),
        decoder_(strings.keys),
        flusher_(StartFlusher()) {}

  ~HostTerminal() override {
    {
      MutexLock lock(mutex_);
      stop_ = true;
    }
    flusher_wake_.SignalAll();
    if (flusher_.joinable()) flusher_.join();
    MutexLock lock(mutex_);
    SendLocked();  // the last screen stays visible after the program
  }

  void Show(const CellGrid& cells, const CursorView& cursor,
            uint32_t changed_rows, bool urgent) override {
    MutexLock lock(mutex_);
    CopyChangedRows(cells, frame_, changed_rows);
    cursor_ = cursor;
    have_frame_ = true;
    if (urgent || !flusher_.joinable()) {
      SendLocked();
    } else if (!pending_) {
      pending_ = true;
      pending_since_ = Clock::now();
      // A helper still looking in at every interval sees the frame without
      // a wake-up, which would cost more than the page itself.
      if (flusher_asleep_) flusher_wake_.Signal();
    }
  }

  std::optional<PcKey> ReadKey(bool wait) override {
    for (;;) {
      std::string bytes = tty_->Read();
      auto now = Clock::now();
      std::vector<KeyPress> decoded;
      if (!bytes.empty()) {
        last_input_ = now;
        if (typed_) bytes = typed_->Convert(bytes);
        decoder_.Feed(bytes, decoded);
      } else if (decoder_.waiting() && now - last_input_ >= kEscapePause) {
        decoder_.Pause(decoded);
      }
      if (tty_->hung_up()) raise(SIGHUP);
      bool hidden;
      {
        MutexLock lock(mutex_);
        if (tty_->SignalPending()) SendLocked();
        hidden = too_small_;
      }
      // Keys typed while the screen is hidden by the notice were typed
      // blind; they are dropped.
      if (!hidden) keys_.insert(keys_.end(), decoded.begin(), decoded.end());
      while (!keys_.empty()) {
        KeyPress press = keys_.front();
        keys_.pop_front();
        // A key with no PC equivalent ends a wait; a poll does not see it.
        if (press || wait) return press;
      }
      if (!wait) return std::nullopt;
      int timeout = -1;
      if (decoder_.waiting()) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(
            last_input_ + kEscapePause - now);
        timeout = static_cast<int>(std::max<int64_t>(left.count(), 0));
      }
      tty_->Wait(timeout);
    }
  }

  void Beep() override {
    MutexLock lock(mutex_);
    tty_->Write("\a");
  }

 private:
  // Without a thread to spare, every frame is sent at once.
  std::jthread StartFlusher() {
    try {
      return StartHelperThread(
          [this](const std::stop_token&) { FlushDeferredFrames(); });
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return {};
  }

  // A frame waits at most one interval after its first change. While
  // frames keep coming the helper looks in once an interval; after an
  // interval without one it sleeps until woken.
  void FlushDeferredFrames() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    while (!stop_) {
      if (!pending_) {
        if (!flusher_wake_.WaitUntil(mutex_, Clock::now() + kFrameInterval) &&
            !pending_ && !stop_) {
          flusher_asleep_ = true;
          while (!pending_ && !stop_) flusher_wake_.Wait(mutex_);
          flusher_asleep_ = false;
        }
      } else if (Clock::now() < pending_since_ + kFrameInterval) {
        flusher_wake_.WaitUntil(mutex_, pending_since_ + kFrameInterval);
      } else {
        SendLocked(/*from_helper=*/true);
      }
    }
  }

  // Writes what changed since the last frame sent, after a resize or a
  // resume the whole frame; while the window is too small only the notice.
  void SendLocked(bool from_helper = false) REQUIRES(mutex_) {
    const auto write = [&](std::string_view bytes) {
      if (from_helper) {
        tty_->WriteFromHelper(bytes);
      } else {
        tty_->Write(bytes);
      }
    };
    pending_ = false;
    bool resized = tty_->TakeResized();
    if (tty_->TakeResumed()) writer_.Invalidate();
    if (resized || !size_checked_) {
      size_checked_ = true;
      TtySize size = tty_->Size();
      bool small = size.rows > 0 && size.columns > 0 &&
                   (size.rows < kScreenRows || size.columns < kScreenColumns);
      if (small) {
        write(kSmallWindowNotice);
        too_small_ = true;
        return;
      }
      if (too_small_ || resized) writer_.Invalidate();
      too_small_ = false;
    }
    if (too_small_ || !have_frame_) return;
    std::string bytes = writer_.Update(frame_, cursor_);
    if (!bytes.empty()) write(bytes);
  }

  std::unique_ptr<TtySession> tty_;

  // The frame last handed over, the writer and the terminal's output are
  // shared with the frame thread.
  Mutex mutex_;
  CondVar flusher_wake_;
  CellGrid frame_ GUARDED_BY(mutex_){};
  CursorView cursor_ GUARDED_BY(mutex_);
  bool have_frame_ GUARDED_BY(mutex_) = false;
  bool pending_ GUARDED_BY(mutex_) = false;
  Clock::time_point pending_since_ GUARDED_BY(mutex_);
  bool stop_ GUARDED_BY(mutex_) = false;
  bool flusher_asleep_ GUARDED_BY(mutex_) = false;
  bool size_checked_ GUARDED_BY(mutex_) = false;
  bool too_small_ GUARDED_BY(mutex_) = false;
  ScreenWriter writer_ GUARDED_BY(mutex_);

  // Used by the program's thread only.
  std::unique_ptr<TypedTextConverter> typed_;
  KeyDecoder decoder_;
  std::deque<KeyPress> keys_;
  Clock::time_point last_input_;

  // Not joinable when the host could not start it.
  std::jthread flusher_;
};

}  // namespace

std::unique_ptr<Terminal> OpenHostTerminal(const std::string& codeset,
                                           std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "standard input and output must be a terminal";
    return nullptr;
  }
  TerminalStrings strings = ReadTerminalStrings(STDOUT_FILENO);
  const char* term = std::getenv("TERM");
  TerminalCharset charset =
      CharsetOfTerminal(codeset, term != nullptr ? term : "");
  // Autowrap off: a cell written into the last column never scrolls.
  std::string start = strings.keypad_on + charset.start + "\x1b[?7l";
  std::string restore = "\x1b[0m" + strings.cursor.reset + strings.keypad_off +
                        charset.restore + "\x1b[?7h\x1b[?25h";
  auto tty = TtySession::Open(start, restore, error);
  if (!tty) return nullptr;
  return std::make_unique<HostTerminal>(std::move(tty), strings,
                                        std::move(charset));
}

}  // namespace vorplex
