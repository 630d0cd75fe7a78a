/*
 * Queues typed keys in order of arrival; PollKey returns at once, with an empty string if there is
 * none, while TakeKey waits.
 */
#include "shell/keyboard.h"

namespace vorplex {

void Keyboard::Collect() {
  while (auto key = terminal_.ReadKey(false)) buffer_.push_back(*key);
}

std::string Keyboard::PollKey() {
  if (buffer_.empty()) {
    console_.Refresh(false);
    Collect();
  }
  if (buffer_.empty()) return {};
  PcKey key = buffer_.front();
  buffer_.pop_front();
  // An extended key gives two characters, zero and the scan code, so callers can tell it from a
  // plain key.
  if (key.extended()) return std::string{'\0', static_cast<char>(key.scan)};
  return std::string(1, static_cast<char>(key.code));
}

PcKey Keyboard::TakeKey() {
  if (buffer_.empty()) Collect();
  while (buffer_.empty()) {
    console_.Refresh(true);
    if (auto key = terminal_.ReadKey(true)) buffer_.push_back(*key);
  }
  PcKey key = buffer_.front();
  buffer_.pop_front();
  return key;
}

// Keys typed earlier are collected first, so only a new key ends the wait; it stays buffered for
// the next PollKey or TakeKey.
void Keyboard::WaitForKey() {
  Collect();
  console_.Refresh(true);
  // A key without PC equivalent ends the wait and leaves the buffer as it
  // was.
  if (auto key = terminal_.ReadKey(true)) buffer_.push_back(*key);
}

}  // namespace vorplex
