#include "platform/key_decoder.h"

#include <optional>

#include "platform/cp437_glyphs.h"
#include "platform/utf8.h"

namespace vorplex {
namespace {

constexpr uint8_t kEscape = 27;
// Longer than any key sequence; of an unknown sequence longer than this
// only its start is kept while the rest is swallowed.
constexpr size_t kLongestSequence = 32;

constexpr PcKey Extended(uint8_t scan) { return PcKey{0, scan}; }

constexpr PcKey kUp = Extended(72), kDown = Extended(80), kLeft = Extended(75),
                kRight = Extended(77), kHome = Extended(71),
                kEnd = Extended(79), kPageUp = Extended(73),
                kPageDown = Extended(81), kInsert = Extended(82),
                kDelete = Extended(83), kCtrlLeft = Extended(115),
                kCtrlRight = Extended(116), kCtrlHome = Extended(119),
                kCtrlEnd = Extended(117), kCtrlUp = Extended(141),
                kCtrlDown = Extended(145), kCtrlPageUp = Extended(132),
                kCtrlPageDown = Extended(118), kCtrlInsert = Extended(146),
                kCtrlDelete = Extended(147), kShiftTab = Extended(15);

constexpr PcKey FunctionKey(int n) {
  return Extended(static_cast<uint8_t>(n <= 10 ? 58 + n : 122 + n));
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
    case ']':
    case 'P':
    case '_':
    case '^':
    case 'X':
      // A string ends with BEL; an Esc that starts its terminator begins a
      // new sequence of its own, which then ends it.
      return last == 7;
    default:
      return true;  // Esc and one more key (Alt with a key)
  }
}

}  // namespace

const std::vector<KeySequence>& CommonKeySequences() {
  static const std::vector<KeySequence> kSequences = {
      // Cursor keys, normal and application mode.
      {"\x1b[A", kUp},
      {"\x1b[B", kDown},
      {"\x1b[C", kRight},
      {"\x1b[D", kLeft},
      {"\x1bOA", kUp},
      {"\x1bOB", kDown},
      {"\x1bOC", kRight},
      {"\x1bOD", kLeft},
      // Home and End: xterm, xterm application mode, tmux/screen/Linux,
      // rxvt.
      {"\x1b[H", kHome},
      {"\x1bOH", kHome},
      {"\x1b[1~", kHome},
      {"\x1b[7~", kHome},
      {"\x1b[F", kEnd},
      {"\x1bOF", kEnd},
      {"\x1b[4~", kEnd},
      {"\x1b[8~", kEnd},
      {"\x1b[5~", kPageUp},
      {"\x1b[6~", kPageDown},
      {"\x1b[2~", kInsert},
      {"\x1b[3~", kDelete},
      // With Ctrl: xterm and tmux, rxvt, older xterm forms.
      {"\x1b[1;5D", kCtrlLeft},
      {"\x1b[1;5C", kCtrlRight},
      {"\x1b[1;5A", kCtrlUp},
      {"\x1b[1;5B", kCtrlDown},
      {"\x1b[1;5H", kCtrlHome},
      {"\x1b[1;5F", kCtrlEnd},
      {"\x1bOd", kCtrlLeft},
      {"\x1bOc", kCtrlRight},
      {"\x1bOa", kCtrlUp},
      {"\x1bOb", kCtrlDown},
      {"\x1b[7^", kCtrlHome},
      {"\x1b[8^", kCtrlEnd},
      {"\x1b[1^", kCtrlHome},
      {"\x1b[4^", kCtrlEnd},
      {"\x1b[5D", kCtrlLeft},
      {"\x1b[5C", kCtrlRight},
      {"\x1bO5D", kCtrlLeft},
      {"\x1bO5C", kCtrlRight},
      {"\x1b[5;5~", kCtrlPageUp},
      {"\x1b[6;5~", kCtrlPageDown},
      {"\x1b[5^", kCtrlPageUp},
      {"\x1b[6^", kCtrlPageDown},
      {"\x1b[2;5~", kCtrlInsert},
      {"\x1b[3;5~", kCtrlDelete},
      {"\x1b[2^", kCtrlInsert},
      {"\x1b[3^", kCtrlDelete},
      {"\x1b[Z", kShiftTab},
      // F1 to F12: xterm, rxvt and vt220, the Linux console.
      {"\x1bOP", FunctionKey(1)},
      {"\x1bOQ", FunctionKey(2)},
      {"\x1bOR", FunctionKey(3)},
      {"\x1bOS", FunctionKey(4)},
      {"\x1b[11~", FunctionKey(1)},
      {"\x1b[12~", FunctionKey(2)},
      {"\x1b[13~", FunctionKey(3)},
      {"\x1b[14~", FunctionKey(4)},
      {"\x1b[[A", FunctionKey(1)},
      {"\x1b[[B", FunctionKey(2)},
      {"\x1b[[C", FunctionKey(3)},
      {"\x1b[[D", FunctionKey(4)},
      {"\x1b[[E", FunctionKey(5)},
      {"\x1b[15~", FunctionKey(5)},
      {"\x1b[17~", FunctionKey(6)},
      {"\x1b[18~", FunctionKey(7)},
      {"\x1b[19~", FunctionKey(8)},
      {"\x1b[20~", FunctionKey(9)},
      {"\x1b[21~", FunctionKey(10)},
      {"\x1b[23~", FunctionKey(11)},
      {"\x1b[24~", FunctionKey(12)},
  };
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

void KeyDecoder::Feed(std::string_view bytes, std::vector<PcKey>& keys) {
  for (char byte : bytes) FeedByte(static_cast<uint8_t>(byte), keys);
}

void KeyDecoder::Pause(std::vector<PcKey>& keys) {
  if (held_.size() == 1 && held_[0] == kEscape) keys.push_back(PcKey{27, 0});
  held_.clear();
  unknown_ = false;
}

void KeyDecoder::FeedByte(uint8_t byte, std::vector<PcKey>& keys) {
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

void KeyDecoder::FeedEscape(uint8_t byte, std::vector<PcKey>& keys) {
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
    held_.clear();
    unknown_ = false;
  } else if (held_.size() >= kLongestSequence) {
    // Only the introducer and the last byte matter from here on.
    held_.erase(2, held_.size() - 3);
  }
}

void KeyDecoder::FeedUtf8(uint8_t byte, std::vector<PcKey>& keys) {
  if ((byte & 0xC0) != 0x80) {
    // Not a continuation: the character held is broken; start afresh.
    held_.clear();
    FeedByte(byte, keys);
    return;
  }
  held_.push_back(static_cast<char>(byte));
  if (held_.size() < Utf8Length(static_cast<uint8_t>(held_[0]))) return;
  if (auto glyph = DecodeUtf8(held_)) {
    if (auto code = Cp437FromGlyph(*glyph)) keys.push_back(PcKey{*code, 0});
  }
  held_.clear();
}

}  // namespace vorplex
