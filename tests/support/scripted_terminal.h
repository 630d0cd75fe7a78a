// A terminal for tests: keys come from a script, the screen is read back
// cell by cell, and a wait on an exhausted script ends the run at once. A
// script the program did not play to its end fails the test.
#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/terminal.h"

namespace vorplex::testing {

// Thrown by a wait for a key when the script has no key left.
class ScriptExhausted : public std::exception {
 public:
  const char* what() const noexcept override {
    return "the program waited for a key after the script's last key";
  }
};

namespace keys {
inline constexpr PcKey kEnter{13, 0};
inline constexpr PcKey kEsc{27, 0};
inline constexpr PcKey kTab{9, 0};
inline constexpr PcKey kBackspace{8, 0};
inline constexpr PcKey kCtrlC{3, 0};
inline constexpr PcKey kUp{0, 72};
inline constexpr PcKey kDown{0, 80};
inline constexpr PcKey kLeft{0, 75};
inline constexpr PcKey kRight{0, 77};
inline constexpr PcKey kHome{0, 71};
inline constexpr PcKey kEnd{0, 79};
inline constexpr PcKey kPageUp{0, 73};
inline constexpr PcKey kPageDown{0, 81};
inline constexpr PcKey kInsert{0, 82};
inline constexpr PcKey kDelete{0, 83};
inline constexpr PcKey kCtrlLeft{0, 115};
inline constexpr PcKey kCtrlRight{0, 116};
inline constexpr PcKey kCtrlHome{0, 119};
inline constexpr PcKey kCtrlEnd{0, 117};
// F1 to F10 are scan codes 59 to 68, F11 and F12 133 and 134.
constexpr PcKey F(int n) {
  return PcKey{0, static_cast<uint8_t>(n <= 10 ? 58 + n : 122 + n)};
}
constexpr PcKey Char(char c) { return PcKey{static_cast<uint8_t>(c), 0}; }
}  // namespace keys

class ScriptedTerminal : public Terminal {
 public:
  ScriptedTerminal();
  // Fails the running test when an action of the script was never reached,
  // or keys were never read that the test did not count with keys_left().
  ~ScriptedTerminal() override;
  ScriptedTerminal(const ScriptedTerminal&) = delete;
  ScriptedTerminal& operator=(const ScriptedTerminal&) = delete;

  // Keys pressed one at a time, each when the program waits for one.
  ScriptedTerminal& Type(std::string_view characters);
  ScriptedTerminal& Press(PcKey key);
  // A key that has no PC equivalent, such as Shift alone.
  ScriptedTerminal& PressKeyWithoutCode();
  // Typed and then Enter.
  ScriptedTerminal& Line(std::string_view characters);
  // Keys typed before the program looks: a poll already sees them.
  ScriptedTerminal& TypeAhead(std::string_view characters);
  ScriptedTerminal& PressAhead(PcKey key);
  // Runs `action` when the program reaches this point of the script (at the
  // wait for the key after it).
  ScriptedTerminal& Then(std::function<void()> action);
  bool exhausted() const;
  // The keys not read yet; a test that counts them expects them to stay.
  size_t keys_left() const;
  // The run was cut off on purpose: the keys after that point are never
  // read. Actions left still fail the test.
  void DropKeysLeft();

  // Keeps only the rows the console says changed, so a row the console
  // forgot to report shows up as a wrong screen.
  void Show(const CellGrid& cells, const CursorView& cursor,
            uint32_t changed_rows, bool urgent) override;
  std::optional<PcKey> ReadKey(bool wait) override;
  void Beep() override { ++beeps_; }

  // The screen as last shown.
  const CellGrid& cells() const { return cells_; }
  const Cell& At(int row, int column) const {
    return cells_[(row - 1) * kScreenColumns + column - 1];
  }
  std::string Row(int row) const;
  std::string Text(int row, int first, int last) const;
  CursorView cursor() const { return cursor_; }
  int beeps() const { return beeps_; }
  int urgent_shows() const { return urgent_shows_; }

 private:
  struct Step {
    std::optional<PcKey> key;
    bool ahead = false;
    std::function<void()> action;
  };
  void RunActions();

  std::deque<Step> script_;
  // Whether the test has counted the keys left since the script last grew.
  mutable bool keys_left_counted_ = false;
  CellGrid cells_;
  CursorView cursor_;
  int beeps_ = 0;
  int urgent_shows_ = 0;
};

}  // namespace vorplex::testing
