#include "platform/terminal/key_decoder.h"

#include <optional>
#include <utility>

#include "platform/base/utf8.h"
#include "platform/terminal/cp437_glyphs.h"
#include "platform/terminal/pc_key_codes.h"

namespace vorplex {
namespace {

constexpr uint8_t kEscape = 27;
// Longer than any key sequence; of an unknown sequence longer than this
// only its start is kept while the rest is swallowed.
constexpr size_t kLongestSequence = 32;

constexpr PcKey Extended(uint8_t scan) { return PcKey{0, scan}; }

constexpr PcKey kShiftTab = Extended(15);

// The xterm modifier parameters: 2 (Shift) to 16 (Meta, Ctrl, Alt and
// Shift); older forms only go up to 8.
constexpr int kLastModifier = 16;
constexpr int kLastOldModifier = 8;

int ModifiersOf(int parameter) { return parameter - 1; }

struct FinalLetterKey {
  char final;
  CursorKey key;
};

constexpr FinalLetterKey kFinalLetterKeys[] = {
    {'A', CursorKey::kUp},   {'B', CursorKey::kDown}, {'C', CursorKey::kRight},
    {'D', CursorKey::kLeft}, {'H', CursorKey::kHome}, {'F', CursorKey::kEnd},
};

struct TildeKey {
  int number;
  CursorKey key;
};

// vt220 numbers; 1 and 4 (tmux, screen, Linux) and 7 and 8 (rxvt) are
// Home and End.
constexpr TildeKey kTildeKeys[] = {
    {1, CursorKey::kHome}, {2, CursorKey::kInsert}, {3, CursorKey::kDelete},
    {4, CursorKey::kEnd},  {5, CursorKey::kPageUp}, {6, CursorKey::kPageDown},
    {7, CursorKey::kHome}, {8, CursorKey::kEnd},
};

// F1 to F12 as vt220 numbers.
constexpr int kFunctionNumbers[] = {11, 12, 13, 14, 15, 17,
                                    18, 19, 20, 21, 23, 24};

void AddCursorKeys(std::vector<KeySequence>& sequences) {
  auto add = [&](std::string bytes, CursorKey key, int modifiers) {
    sequences.push_back({std::move(bytes), CursorKeyWith(key, modifiers)});
  };
  for (auto [final, key] : kFinalLetterKeys) {
    add(std::string("\x1b[") + final, key, 0);
    add(std::string("\x1bO") + final, key, 0);
    for (int m = 2; m <= kLastModifier; ++m) {
      add("\x1b[1;" + std::to_string(m) + final, key, ModifiersOf(m));
      if (m > kLastOldModifier) continue;
      add("\x1b[" + std::to_string(m) + final, key, ModifiersOf(m));
      add("\x1bO" + std::to_string(m) + final, key, ModifiersOf(m));
    }
  }
  for (auto [number, key] : kTildeKeys) {
    const std::string start = "\x1b[" + std::to_string(number);
    add(start + "~", key, 0);
    for (int m = 2; m <= kLastModifier; ++m) {
      add(start + ";" + std::to_string(m) + "~", key, ModifiersOf(m));
    }
    // rxvt: Shift, Ctrl, Ctrl and Shift.
    add(start + "$", key, kShiftBit);
    add(start + "^", key, kCtrlBit);
    add(start + "@", key, kCtrlBit | kShiftBit);
  }
  // rxvt: Shift and Ctrl with the arrows.
  const std::pair<char, CursorKey> rxvt_arrows[] = {{'a', CursorKey::kUp},
                                                    {'b', CursorKey::kDown},
                                                    {'c', CursorKey::kRight},
                                                    {'d', CursorKey::kLeft}};
  for (auto [final, key] : rxvt_arrows) {
    add(std::string("\x1b[") + final, key, kShiftBit);
    add(std::string("\x1bO") + final, key, kCtrlBit);
  }
}

void AddFunctionKeys(std::vector<KeySequence>& sequences) {
  auto add = [&](std::string bytes, int number, int modifiers) {
    sequences.push_back({std::move(bytes), FunctionKeyWith(number, modifiers)});
  };
  for (int n = 1; n <= 4; ++n) {
    const char final = static_cast<char>('P' + n - 1);
    add(std::string("\x1bO") + final, n, 0);
    for (int m = 2; m <= kLastModifier; ++m) {
      add("\x1b[1;" + std::to_string(m) + final, n, ModifiersOf(m));
      if (m <= kLastOldModifier) {
        add("\x1bO" + std::to_string(m) + final, n, ModifiersOf(m));
      }
    }
  }
  for (int n = 1; n <= 12; ++n) {
    const std::string start = "\x1b[" + std::to_string(kFunctionNumbers[n - 1]);
    add(start + "~", n, 0);
    for (int m = 2; m <= kLastModifier; ++m) {
      add(start + ";" + std::to_string(m) + "~", n, ModifiersOf(m));
    }
    add(start + "^", n, kCtrlBit);  // rxvt
    add(start + "@", n, kCtrlBit | kShiftBit);
  }
  add("\x1b[23$", 11, kShiftBit);  // rxvt
  add("\x1b[24$", 12, kShiftBit);
  // The Linux console: F1 to F5, and Shift with F1 to F8.
  for (int n = 1; n <= 5; ++n) {
    add(std::string("\x1b[[") + static_cast<char>('A' + n - 1), n, 0);
  }
  constexpr int kLinuxShifted[] = {25, 26, 28, 29, 31, 32, 33, 34};
  for (int n = 1; n <= 8; ++n) {
    add("\x1b[" + std::to_string(kLinuxShifted[n - 1]) + "~", n, kShiftBit);
  }
}

// Alt with a letter or digit: Esc and the character. Esc O is also the
// start of other sequences; it is Alt+O only when a pause follows.
void AddAltKeys(std::vector<KeySequence>& sequences) {
  for (int c = 0x21; c < 0x7F; ++c) {
    if (c == 'O') continue;
    if (auto key = AltKeyFor(static_cast<char>(c))) {
      sequences.push_back({std::string{'\x1b', static_cast<char>(c)}, *key});
    }
  }
}

// Strings a terminal sends as reports, never for a key: they start with
// Esc and one of ] P _ ^ X and end with BEL or with Esc \. (Esc P and Esc X
// alone are Alt+P and Alt+X, which the tables know first.)
bool IsStringIntroducer(uint8_t byte) {
  return byte == ']' || byte == 'P' || byte == '_' || byte == '^' ||
         byte == 'X';
}

// A key typed as a single byte below 128.
PcKey PlainKey(uint8_t byte) {
  if (byte == 127 || byte == 8) return PcKey{8, 0};  // Backspace
  if (byte == 0) return Extended(3);                 // Ctrl+@ on the PC
  return PcKey{byte, 0};
}

// Whether an escape sequence that no table knows has come to its end, by
// the structure every terminal's sequences share.
bool UnknownSequenceComplete(std::string_view sequence) {
  if (sequence.size() < 2) return false;
  auto last = static_cast<uint8_t>(sequence.back());
  auto introducer = static_cast<uint8_t>(sequence[1]);
  auto is_final = [](uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; };
  auto is_foreign = [](uint8_t byte) { return byte < 0x20 || byte > 0x7E; };
  switch (introducer) {
    case '[':
      if (sequence.size() < 3) return false;
      if (sequence[2] == '[') return sequence.size() >= 4;  // Linux F-keys
      return is_final(last) || is_foreign(last);
    case 'O':
      if (sequence.size() < 3) return false;
      return is_final(last) || is_foreign(last);
    default:
      // A string ends with BEL; an Esc that starts its terminator begins a
      // new sequence of its own, which then ends it.
      if (IsStringIntroducer(introducer)) return last == 7;
      return true;  // Esc and one more key (Alt with a key)
  }
}

}  // namespace

const std::vector<KeySequence>& CommonKeySequences() {
  static const std::vector<KeySequence> kSequences = [] {
    std::vector<KeySequence> sequences;
    AddCursorKeys(sequences);
    AddFunctionKeys(sequences);
    AddAltKeys(sequences);
    sequences.push_back({"\x1b[Z", kShiftTab});
    return sequences;
  }();
  return kSequences;
}

KeyDecoder::KeyDecoder(const std::vector<KeySequence>& terminal_keys) {
  for (const auto* table : {&terminal_keys, &CommonKeySequences()}) {
    for (const KeySequence& sequence : *table) {
      if (sequence.bytes.size() < 2 || sequence.bytes[0] != kEscape) continue;
      sequences_.emplace(sequence.bytes, sequence.key);
    }
  }
}

void KeyDecoder::Feed(std::string_view bytes, std::vector<KeyPress>& keys) {
  for (char byte : bytes) FeedByte(static_cast<uint8_t>(byte), keys);
}

void KeyDecoder::Pause(std::vector<KeyPress>& keys) {
  if (held_.size() == 1 && held_[0] == kEscape) {
    keys.push_back(PcKey{27, 0});
  } else if (held_.size() == 2 && held_[0] == kEscape) {
    keys.push_back(AltKeyFor(held_[1]));
  }
  held_.clear();
  unknown_ = false;
}

void KeyDecoder::FeedByte(uint8_t byte, std::vector<KeyPress>& keys) {
  if (!held_.empty()) {
    if (held_[0] == kEscape) {
      FeedEscape(byte, keys);
    } else {
      FeedUtf8(byte, keys);
    }
    return;
  }
  if (byte == kEscape) {
    held_.push_back(static_cast<char>(byte));
  } else if (byte >= 0x80) {
    if (Utf8Length(byte) != 0) held_.push_back(static_cast<char>(byte));
  } else {
    keys.push_back(PlainKey(byte));
  }
}

void KeyDecoder::FeedEscape(uint8_t byte, std::vector<KeyPress>& keys) {
  if (byte == kEscape) {
    // A new sequence starts: a lone Esc before it is the Esc key, a
    // partial sequence is dropped.
    if (held_.size() == 1) keys.push_back(PcKey{27, 0});
    held_.assign(1, static_cast<char>(kEscape));
    unknown_ = false;
    return;
  }
  held_.push_back(static_cast<char>(byte));
  if (!unknown_) {
    auto known = sequences_.lower_bound(held_);
    if (known != sequences_.end() && known->first == held_) {
      keys.push_back(known->second);
      held_.clear();
      return;
    }
    if (known != sequences_.end() && known->first.starts_with(held_)) return;
    unknown_ = true;
  }
  if (UnknownSequenceComplete(held_)) {
    // A key with no PC equivalent; a string or its terminator is no key.
    const auto introducer = static_cast<uint8_t>(held_[1]);
    if (!IsStringIntroducer(introducer) && introducer != '\\') {
      keys.push_back(std::nullopt);
    }
    held_.clear();
    unknown_ = false;
  } else if (held_.size() >= kLongestSequence) {
    // Only the introducer and the last byte matter from here on.
    held_.erase(2, held_.size() - 3);
  }
}

void KeyDecoder::FeedUtf8(uint8_t byte, std::vector<KeyPress>& keys) {
  if ((byte & 0xC0) != 0x80) {
    // Not a continuation: the character held is broken; start afresh.
    held_.clear();
    FeedByte(byte, keys);
    return;
  }
  held_.push_back(static_cast<char>(byte));
  if (held_.size() < Utf8Length(static_cast<uint8_t>(held_[0]))) return;
  if (auto glyph = DecodeUtf8(held_)) {
    // A character that code page 437 lacks is a key with no PC equivalent.
    auto code = Cp437FromGlyph(*glyph);
    keys.push_back(code ? KeyPress(PcKey{*code, 0}) : std::nullopt);
  }
  held_.clear();
}

}  // namespace vorplex
