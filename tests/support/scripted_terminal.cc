/*
 * Plays a queue of steps, each a key or an action, to the program and keeps a copy of the screen
 * it shows. The builder methods append steps, ReadKey takes them from the front, and the
 * destructor reports what is left. A waiting ReadKey runs the actions ahead of the next key, while
 * a poll sees only keys marked as typed ahead.
 */
#include "support/scripted_terminal.h"

#include <gtest/gtest.h>

namespace vorplex::testing {

ScriptedTerminal::ScriptedTerminal() { cells_.fill(Cell{' ', 0x07}); }

ScriptedTerminal::~ScriptedTerminal() {
  std::string keys;
  size_t actions = 0;
  for (const Step& step : script_) {
    if (step.action) {
      ++actions;
    } else {
      keys += step.key ? " (" + std::to_string(step.key->code) + "," +
                             std::to_string(step.key->scan) + ")"
                       : " (no code)";
    }
  }
  EXPECT_EQ(actions, 0u) << "the program never reached these script actions";
  if (!keys_left_counted_) {
    EXPECT_EQ(keys, "") << "the program never read these keys of the script";
  }
}

ScriptedTerminal& ScriptedTerminal::Type(std::string_view characters) {
  for (char c : characters) Press(keys::Char(c));
  return *this;
}

ScriptedTerminal& ScriptedTerminal::Press(PcKey key) {
  // New keys cancel an earlier count, so the test must count again to be excused for leaving keys.
  keys_left_counted_ = false;
  script_.push_back(Step{key, false, nullptr});
  return *this;
}

ScriptedTerminal& ScriptedTerminal::PressKeyWithoutCode() {
  keys_left_counted_ = false;
  script_.push_back(Step{std::nullopt, false, nullptr});
  return *this;
}

ScriptedTerminal& ScriptedTerminal::Line(std::string_view characters) {
  Type(characters);
  return Press(keys::kEnter);
}

ScriptedTerminal& ScriptedTerminal::TypeAhead(std::string_view characters) {
  for (char c : characters) PressAhead(keys::Char(c));
  return *this;
}

ScriptedTerminal& ScriptedTerminal::PressAhead(PcKey key) {
  keys_left_counted_ = false;
  script_.push_back(Step{key, true, nullptr});
  return *this;
}

ScriptedTerminal& ScriptedTerminal::Then(std::function<void()> action) {
  script_.push_back(Step{std::nullopt, false, std::move(action)});
  return *this;
}

bool ScriptedTerminal::exhausted() const { return keys_left() == 0; }

size_t ScriptedTerminal::keys_left() const {
  // Set even though the method is const: asking, also through exhausted(), is what stops the
  // destructor from reporting unread keys.
  keys_left_counted_ = true;
  size_t count = 0;
  for (const Step& step : script_) count += step.action ? 0 : 1;
  return count;
}

void ScriptedTerminal::DropKeysLeft() {
  std::erase_if(script_, [](const Step& step) { return !step.action; });
}

void ScriptedTerminal::Show(const CellGrid& cells, const CursorView& cursor,
                            uint32_t changed_rows, bool urgent) {
  CopyChangedRows(cells, cells_, changed_rows);
  cursor_ = cursor;
  if (urgent) ++urgent_shows_;
}

void ScriptedTerminal::RunActions() {
  while (!script_.empty() && script_.front().action) {
    // Taken off the queue before it runs, so an action may itself add steps or cause a key to be
    // read.
    auto action = std::move(script_.front().action);
    script_.pop_front();
    action();
  }
}

std::optional<PcKey> ScriptedTerminal::ReadKey(bool wait) {
  if (!wait) {
    // Polls run no actions, so an action at the front hides the ahead keys behind it until the
    // next wait.
    if (!script_.empty() && script_.front().ahead) {
      std::optional<PcKey> key = script_.front().key;
      script_.pop_front();
      return key;
    }
    return std::nullopt;
  }
  RunActions();
  // Tested after the actions, so those at the script's end still run before the throw.
  if (script_.empty()) throw ScriptExhausted();
  // Empty here means a key without a code, whereas for a poll it can also mean no key.
  std::optional<PcKey> key = script_.front().key;
  script_.pop_front();
  return key;
}

std::string ScriptedTerminal::Row(int row) const {
  return Text(row, 1, kScreenColumns);
}

std::string ScriptedTerminal::Text(int row, int first, int last) const {
  return CellText(cells_, row, first, last);
}

}  // namespace vorplex::testing
