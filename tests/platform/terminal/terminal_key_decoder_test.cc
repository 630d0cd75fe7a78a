/*
 * Feeds byte strings to the key decoder as a terminal would send them and compares the PC keys
 * that come out. The tables go through RunCases, which gives each case a fresh decoder, lets
 * Decode hand it the reads in order with their pauses, and compares actual and expected keys as
 * text made by Describe. Two tests drive a decoder by hand, to see its state before a pause or to
 * give it a terminal's own strings. The last two read installed terminfo entries, chosen by
 * setting TERM for the whole process, so they put the old value back before they end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_strings.h"
#include "support/scripted_terminal.h"

namespace vorplex::testing {
namespace {

using keys::Char;
using keys::F;

// Keys without a character have code 0 and are told apart by the scan code alone, the second
// number.
constexpr PcKey kShiftTab{0, 15};
constexpr PcKey kCtrlAt{0, 3};
constexpr PcKey kCtrlUp{0, 141};
constexpr PcKey kCtrlPageDown{0, 118};
// A key pressed that has no PC equivalent.
const KeyPress kNoCode = std::nullopt;

// The cast is needed because braces refuse to narrow an int. It would also wrap a number above 255
// without a word; the largest used here is 163.
constexpr PcKey Scan(int scan) { return PcKey{0, static_cast<uint8_t>(scan)}; }

// One read from the terminal; `pause` says that no byte followed it for
// longer than the Esc pause.
struct Read {
  // A std::string, so that a read can hold a zero byte, as the Ctrl+@ case does.
  std::string bytes;
  // When false, the next read follows at once, so a sequence cut off at the end of this one may
  // still go on.
  bool pause = false;
};

struct Case {
  const char* name;
  std::vector<Read> reads;
  // A press without a PC equivalent is an entry of its own (kNoCode). Bytes that must give no
  // press at all have no entry.
  std::vector<KeyPress> keys;
};

// The decoder comes by reference and keeps half-read sequences from one read to the next. Feed and
// Pause add to the same list, so the result holds the keys of the whole case in order.
std::vector<KeyPress> Decode(KeyDecoder& decoder,
                             const std::vector<Read>& reads) {
  std::vector<KeyPress> keys;
  for (const Read& read : reads) {
    decoder.Feed(read.bytes, keys);
    if (read.pause) decoder.Pause(keys);
  }
  return keys;
}

// Text makes a failed comparison readable: Scan(152) followed by kNoCode gives "(0,152)(no code)",
// and an empty list gives an empty string.
std::string Describe(const std::vector<KeyPress>& keys) {
  std::string text;
  for (const KeyPress& key : keys) {
    // An empty optional has to be caught before code and scan are read. to_string writes the
    // numbers; adding the bytes themselves would put raw control characters into the message.
    text += key ? "(" + std::to_string(key->code) + "," +
                      std::to_string(key->scan) + ")"
                : "(no code)";
  }
  return text;
}

// A fresh decoder per case keeps leftovers of one from changing the next, and the EXPECT checks
// let the remaining cases run after a failure.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    KeyDecoder decoder;
    std::vector<KeyPress> keys = Decode(decoder, c.reads);
    EXPECT_EQ(Describe(keys), Describe(c.keys)) << c.name;
    // After a closing pause nothing may be held back, or it would be joined to the next key. Cases
    // that do not end in a pause pass here whatever the decoder holds.
    EXPECT_FALSE(decoder.waiting() && c.reads.back().pause) << c.name;
  }
}

TEST(KeyDecoder, SingleBytes) {
  // Control bytes keep their own number as the code: Ctrl+B is byte 2 and Char(2). Ctrl+@ is the
  // exception, a zero byte that becomes scan code 3; it is built with a count because a plain
  // literal would end at the zero.
  RunCases({
      {"letter", {{"a"}}, {Char('a')}},
      {"text",
       {{"Ab1 ,\""}},
       {Char('A'), Char('b'), Char('1'), Char(' '), Char(','), Char('"')}},
      {"backspace 127", {{"\x7f"}}, {keys::kBackspace}},
      {"backspace 8", {{"\b"}}, {keys::kBackspace}},
      {"enter", {{"\r"}}, {keys::kEnter}},
      {"tab", {{"\t"}}, {keys::kTab}},
      {"ctrl+c", {{"\x03"}}, {keys::kCtrlC}},
      {"ctrl+b ctrl+f ctrl+e ctrl+k",
       {{"\x02\x06\x05\x0b"}},
       {Char(2), Char(6), Char(5), Char(11)}},
      {"ctrl+n ctrl+r ctrl+u",
       {{"\x0e\x12\x15"}},
       {Char(14), Char(18), Char(21)}},
      {"ctrl+] ctrl+\\ ctrl+z",
       {{"\x1d\x1c\x1a"}},
       {Char(29), Char(28), Char(26)}},
      {"ctrl+@", {{std::string(1, '\0')}}, {kCtrlAt}},
  });
}

TEST(KeyDecoder, CursorAndEditingKeysOfEveryFamily) {
  // Several forms stand in one read with no pause between them, so the decoder must also find
  // where each sequence ends by itself.
  RunCases({
      {"arrows",
       {{"\x1b[A\x1b[B\x1b[C\x1b[D"}},
       {keys::kUp, keys::kDown, keys::kRight, keys::kLeft}},
      {"arrows, application mode",
       {{"\x1bOA\x1bOB\x1bOC\x1bOD"}},
       {keys::kUp, keys::kDown, keys::kRight, keys::kLeft}},
      {"home: xterm, application, tmux/linux, rxvt",
       {{"\x1b[H\x1bOH\x1b[1~\x1b[7~"}},
       {keys::kHome, keys::kHome, keys::kHome, keys::kHome}},
      {"end: xterm, application, tmux/linux, rxvt",
       {{"\x1b[F\x1bOF\x1b[4~\x1b[8~"}},
       {keys::kEnd, keys::kEnd, keys::kEnd, keys::kEnd}},
      {"page keys", {{"\x1b[5~\x1b[6~"}}, {keys::kPageUp, keys::kPageDown}},
      {"ins del", {{"\x1b[2~\x1b[3~"}}, {keys::kInsert, keys::kDelete}},
      {"ctrl+left/right: xterm and tmux",
       {{"\x1b[1;5D\x1b[1;5C"}},
       {keys::kCtrlLeft, keys::kCtrlRight}},
      {"ctrl+left/right: rxvt",
       {{"\x1bOd\x1bOc"}},
       {keys::kCtrlLeft, keys::kCtrlRight}},
      {"ctrl+left/right: old xterm",
       {{"\x1b[5D\x1b[5C\x1bO5D\x1bO5C"}},
       {keys::kCtrlLeft, keys::kCtrlRight, keys::kCtrlLeft, keys::kCtrlRight}},
      {"ctrl+home/end: xterm and tmux",
       {{"\x1b[1;5H\x1b[1;5F"}},
       {keys::kCtrlHome, keys::kCtrlEnd}},
      {"ctrl+home/end: rxvt",
       {{"\x1b[7^\x1b[8^"}},
       {keys::kCtrlHome, keys::kCtrlEnd}},
      {"ctrl+up, ctrl+page down",
       {{"\x1b[1;5A\x1b[6;5~"}},
       {kCtrlUp, kCtrlPageDown}},
      {"shift+tab", {{"\x1b[Z"}}, {kShiftTab}},
  });
}

TEST(KeyDecoder, FunctionKeysOfEveryFamily) {
  // The numbers before the tilde have gaps: F5 is 15 but F6 is 17, and F10 is 21 but F11 is 23. In
  // the linux form the second bracket belongs to the sequence and does not end it.
  RunCases({
      {"xterm F1-F4", {{"\x1bOP\x1bOQ\x1bOR\x1bOS"}}, {F(1), F(2), F(3), F(4)}},
      {"vt220/rxvt F1-F4",
       {{"\x1b[11~\x1b[12~\x1b[13~\x1b[14~"}},
       {F(1), F(2), F(3), F(4)}},
      {"linux F1-F5",
       {{"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}},
       {F(1), F(2), F(3), F(4), F(5)}},
      {"F5-F12",
       {{"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~"}},
       {F(5), F(6), F(7), F(8), F(9), F(10), F(11), F(12)}},
  });
}

// The PC codes: Shift leaves a cursor key as it is; Alt wins over Ctrl, and
// Ctrl over Shift.
TEST(KeyDecoder, CursorKeysWithShiftCtrlAndAlt) {
  // In the xterm forms the modifier number less one is a sum of Shift 1, Alt 2, Ctrl 4 and Meta 8.
  // So 6 is Shift and Ctrl, and Up gives 141; 7 is Alt and Ctrl, and gives 152; 13 is Ctrl and
  // Meta, and Down gives 160. rxvt marks Shift with $, Ctrl with ^ and both with @.
  RunCases({
      {"xterm shift+arrows",
       {{"\x1b[1;2A\x1b[1;2B\x1b[1;2C\x1b[1;2D"}},
       {keys::kUp, keys::kDown, keys::kRight, keys::kLeft}},
      {"xterm ctrl+arrows",
       {{"\x1b[1;5A\x1b[1;5B\x1b[1;5C\x1b[1;5D"}},
       {Scan(141), Scan(145), Scan(116), Scan(115)}},
      {"xterm alt+arrows",
       {{"\x1b[1;3A\x1b[1;3B\x1b[1;3C\x1b[1;3D"}},
       {Scan(152), Scan(160), Scan(157), Scan(155)}},
      {"xterm home and end",
       {{"\x1b[1;2H\x1b[1;5H\x1b[1;3H\x1b[1;2F\x1b[1;5F\x1b[1;3F"}},
       {keys::kHome, Scan(119), Scan(151), keys::kEnd, Scan(117), Scan(159)}},
      {"xterm page keys",
       {{"\x1b[5;2~\x1b[5;5~\x1b[5;3~\x1b[6;2~\x1b[6;5~\x1b[6;3~"}},
       {keys::kPageUp, Scan(132), Scan(153), keys::kPageDown, Scan(118),
        Scan(161)}},
      {"xterm ins and del",
       {{"\x1b[2;2~\x1b[2;5~\x1b[2;3~\x1b[3;2~\x1b[3;5~\x1b[3;3~"}},
       {keys::kInsert, Scan(146), Scan(162), keys::kDelete, Scan(147),
        Scan(163)}},
      {"tmux home and end with alt",
       {{"\x1b[1;3~\x1b[4;3~"}},
       {Scan(151), Scan(159)}},
      {"several modifiers",
       {{"\x1b[1;6A\x1b[1;7A\x1b[1;4D\x1b[1;8C\x1b[3;7~"}},
       {Scan(141), Scan(152), Scan(155), Scan(157), Scan(163)}},
      {"meta counts as alt",
       {{"\x1b[1;9A\x1b[1;13B\x1b[5;16~"}},
       {Scan(152), Scan(160), Scan(153)}},
      {"older xterm forms",
       {{"\x1b[3A\x1bO5B\x1bO3H\x1b[2C"}},
       {Scan(152), Scan(145), Scan(151), keys::kRight}},
      {"rxvt shift+arrows",
       {{"\x1b[a\x1b[b\x1b[c\x1b[d"}},
       {keys::kUp, keys::kDown, keys::kRight, keys::kLeft}},
      {"rxvt ctrl+arrows",
       {{"\x1bOa\x1bOb\x1bOc\x1bOd"}},
       {Scan(141), Scan(145), Scan(116), Scan(115)}},
      {"rxvt shift, ctrl, ctrl+shift",
       {{"\x1b[2$\x1b[3$\x1b[5^\x1b[6^\x1b[2@\x1b[3@\x1b[7$\x1b[8@"}},
       {keys::kInsert, keys::kDelete, Scan(132), Scan(118), Scan(146),
        Scan(147), keys::kHome, Scan(117)}},
  });
}

TEST(KeyDecoder, FunctionKeysWithShiftCtrlAndAlt) {
  // F1 to F10 lie in runs of ten: F1 is 84 with Shift, 94 with Ctrl and 104 with Alt, so
  // Ctrl+Shift+F6 is 94 + 5 = 99. F11 and F12 fall outside the runs and take 135 to 140 in pairs.
  // The linux console sends Shift+F1 to F8 as numbers of their own, with 27 and 30 left out.
  RunCases({
      {"xterm F1 with shift, ctrl, alt",
       {{"\x1b[1;2P\x1b[1;5P\x1b[1;3P"}},
       {Scan(84), Scan(94), Scan(104)}},
      {"xterm F4 with shift, ctrl, alt",
       {{"\x1b[1;2S\x1b[1;5S\x1b[1;3S"}},
       {Scan(87), Scan(97), Scan(107)}},
      {"xterm F5 and F10",
       {{"\x1b[15;2~\x1b[15;5~\x1b[15;3~\x1b[21;2~\x1b[21;5~\x1b[21;3~"}},
       {Scan(88), Scan(98), Scan(108), Scan(93), Scan(103), Scan(113)}},
      {"xterm F11 and F12",
       {{"\x1b[23;2~\x1b[24;2~\x1b[23;5~\x1b[24;5~\x1b[23;3~\x1b[24;3~"}},
       {Scan(135), Scan(136), Scan(137), Scan(138), Scan(139), Scan(140)}},
      {"several modifiers",
       {{"\x1b[17;6~\x1b[11;7~\x1b[1;4Q"}},
       {Scan(99), Scan(104), Scan(105)}},
      {"older xterm form", {{"\x1bO2P\x1bO5R"}}, {Scan(84), Scan(96)}},
      {"rxvt ctrl",
       {{"\x1b[11^\x1b[21^\x1b[24^"}},
       {Scan(94), Scan(103), Scan(138)}},
      {"rxvt shift F11 F12", {{"\x1b[23$\x1b[24$"}}, {Scan(135), Scan(136)}},
      {"linux shift F1 to F8",
       {{"\x1b[25~\x1b[26~\x1b[28~\x1b[29~\x1b[31~\x1b[32~\x1b[33~"
         "\x1b[34~"}},
       {Scan(84), Scan(85), Scan(86), Scan(87), Scan(88), Scan(89), Scan(90),
        Scan(91)}},
  });
}

// Esc and a letter or digit typed together is Alt with it; its scan code
// is the key's place on the keyboard.
TEST(KeyDecoder, EscBeforeALetterOrDigitIsAlt) {
  // The letters follow the keyboard's rows, and scans runs beside them by index: the rows start at
  // 16, 30 and 44, so A, at index 10, has 30. A change to one list needs the same change in the
  // other.
  const std::string letters = "QWERTYUIOPASDFGHJKLZXCVBNM";
  const int scans[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                       33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
  std::vector<Case> cases;
  for (size_t i = 0; i < letters.size(); ++i) {
    const char upper = letters[i];
    const char lower = static_cast<char>(upper - 'A' + 'a');
    // The pause settles what the bytes mean: Esc and O could otherwise be the start of an
    // application-mode key. Both cases of a letter must give the same scan code, since that names
    // the key and not the character.
    cases.push_back({"alt+letter",
                     {{std::string{'\x1b', lower}, true},
                      {std::string{'\x1b', upper}, true}},
                     {Scan(scans[i]), Scan(scans[i])}});
  }
  RunCases(cases);
  // The literals are cut after \x1b because a hex escape takes in every hex digit that follows, so
  // a 1 or an a would become part of it.
  RunCases({
      {"alt+digits, minus, equals",
       {{"\x1b"
         "1\x1b"
         "2\x1b"
         "9\x1b"
         "0\x1b-\x1b="}},
       {Scan(120), Scan(121), Scan(128), Scan(129), Scan(130), Scan(131)}},
      {"alt+letters in one read, then text",
       {{"\x1b"
         "a\x1bPx"}},
       {Scan(30), Scan(25), Char('x')}},
      {"alt+O before a key is a sequence", {{"\x1bO"}, {"A"}}, {keys::kUp}},
      {"esc, pause, letter", {{"\x1b", true}, {"a"}}, {keys::kEsc, Char('a')}},
  });
}

TEST(KeyDecoder, SequencesSplitAcrossReadsDecodeTheSame) {
  // No read here is marked with a pause, so the decoder has to keep the unfinished part. In "key
  // and half a key" the first read gives the a and holds Esc [ 2; the tilde then completes Insert,
  // and b follows as text.
  RunCases({
      {"esc | [A", {{"\x1b"}, {"[A"}}, {keys::kUp}},
      {"esc[ | A", {{"\x1b["}, {"A"}}, {keys::kUp}},
      {"byte by byte ctrl+right",
       {{"\x1b"}, {"["}, {"1"}, {";"}, {"5"}, {"C"}},
       {keys::kCtrlRight}},
      {"key and half a key",
       {{"a\x1b[2"}, {"~b"}},
       {Char('a'), keys::kInsert, Char('b')}},
      {"linux F2 split", {{"\x1b[["}, {"B"}}, {F(2)}},
      {"utf-8 split", {{"\xE2\x95"}, {"\x90"}}, {Char('\xCD')}},
  });
}

TEST(KeyDecoder, LoneEscAfterAPause) {
  // A second Esc settles the first without a pause: Esc Esc [ D is the Esc key and then Left.
  RunCases({
      {"esc then pause", {{"\x1b", true}}, {keys::kEsc}},
      {"esc, pause, letter", {{"\x1b", true}, {"a"}}, {keys::kEsc, Char('a')}},
      {"two esc", {{"\x1b\x1b", true}}, {keys::kEsc, keys::kEsc}},
      {"esc before a sequence", {{"\x1b\x1b[D"}}, {keys::kEsc, keys::kLeft}},
      {"esc, pause, esc, pause",
       {{"\x1b", true}, {"\x1b", true}},
       {keys::kEsc, keys::kEsc}},
  });
  // Done by hand because RunCases looks only after the last read, and the point here is the state
  // before any pause.
  KeyDecoder decoder;
  std::vector<KeyPress> keys;
  decoder.Feed("\x1b", keys);
  EXPECT_TRUE(keys.empty()) << "an Esc waits for the pause";
  EXPECT_TRUE(decoder.waiting());
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
  // An unknown key gives one kNoCode for the whole sequence, and none of its bytes may turn up as
  // typed text; the letter after each shows where decoding resumes. Title strings give nothing,
  // ended by BEL or by Esc backslash. At a pause, Esc [ alone gives kNoCode, as Alt with a sign
  // does, while a sequence with parameters begun is dropped.
  RunCases({
      {"unknown final", {{"\x1b[1;5Ex"}}, {kNoCode, Char('x')}},
      {"unknown tilde number", {{"\x1b[200~y"}}, {kNoCode, Char('y')}},
      {"unknown application key", {{"\x1bOxz"}}, {kNoCode, Char('z')}},
      {"alt with a sign",
       {{"\x1b,"
         "b"}},
       {kNoCode, Char('b')}},
      {"ctrl+alt+letter", {{"\x1b\x01"}}, {kNoCode}},
      {"unknown linux form", {{"\x1b[[Zd"}}, {kNoCode, Char('d')}},
      {"title string is no key", {{"\x1b]0;title\ae"}}, {Char('e')}},
      {"string ended by esc backslash", {{"\x1b]0;t\x1b\\f"}}, {Char('f')}},
      {"endless parameters",
       {{"\x1b[" + std::string(100, '1') + "~g"}},
       {kNoCode, Char('g')}},
      {"partial sequence at a pause", {{"\x1b[1;", true}, {"q"}}, {Char('q')}},
      {"esc [ at a pause", {{"\x1b[", true}}, {kNoCode}},
      {"unknown sequence split", {{"\x1b[1;5"}, {"Eh"}}, {kNoCode, Char('h')}},
  });
}

TEST(KeyDecoder, Utf8BecomesCodePage437) {
  // Valid characters that cannot be typed in the code page give kNoCode; malformed bytes give
  // nothing, and the byte after them is still read. The smiley has code 1, which would pass for
  // Ctrl+A. The overlong E0 81 81 spells U+0041 in three bytes and must not come out as A.
  RunCases({
      {"e acute", {{"\xC3\xA9"}}, {Char('\x82')}},
      {"double line",
       {{"\xE2\x95\x94\xE2\x95\x90"}},
       {Char('\xC9'), Char('\xCD')}},
      {"no-break space", {{"\xC2\xA0"}}, {Char('\xFF')}},
      {"sharp s and pound",
       {{"\xC3\x9F\xC2\xA3"}},
       {Char('\xE1'), Char('\x9C')}},
      {"euro sign has no code",
       {{"\xE2\x82\xAC"
         "a"}},
       {kNoCode, Char('a')}},
      {"emoji has no code",
       {{"\xF0\x9F\x98\x80"
         "b"}},
       {kNoCode, Char('b')}},
      {"smiley below 32 is not typed",
       {{"\xE2\x98\xBA"
         "c"}},
       {kNoCode, Char('c')}},
      {"broken character",
       {{"\xC3"
         "d"}},
       {Char('d')}},
      {"stray continuation",
       {{"\xA9"
         "e"}},
       {Char('e')}},
      {"overlong form",
       {{"\xE0\x81\x81"
         "f"}},
       {Char('f')}},
      {"broken at a pause", {{"\xE2\x95", true}, {"g"}}, {Char('g')}},
  });
}

TEST(KeyDecoder, TerminalStringsComeFirst) {
  KeyDecoder decoder({{"\x1bOH", keys::kEnd},   // a terminal's own meaning
                      {"\x1b[Q~", F(12)},       // a form no table has
                      {"\x7f", keys::kDelete},  // single bytes keep theirs
                      {"", keys::kUp}});
  std::vector<KeyPress> keys;
  // Esc O H now gives End, though the built-in forms make it Home. Byte 127 stays Backspace
  // despite its entry, and Esc [ A, which has no entry here, still gives Up.
  decoder.Feed("\x1bOH\x1b[Q~\x7f\x1b[A", keys);
  EXPECT_EQ(Describe(keys),
            Describe({keys::kEnd, F(12), keys::kBackspace, keys::kUp}));
}

// The strings of the installed terminfo entries decode to the keys the
// entries name them for.
TEST(TerminalStrings, InstalledEntriesDecodeToTheirKeys) {
  // The bytes must be in the entry of that terminal and stand for that key. The same bytes can
  // differ between terminals: Esc [ 25 ~ is Shift+F3 (86) for rxvt, but Shift+F1 (84) in the
  // decoder's built-in forms.
  struct Named {
    const char* term;
    std::string bytes;
    PcKey key;
  } cases[] = {
      {"xterm", "\x1bOH", keys::kHome},
      {"xterm", "\x1b[1;5D", keys::kCtrlLeft},
      {"tmux-256color", "\x1b[4~", keys::kEnd},
      {"rxvt-unicode", "\x1b[8\x5e", keys::kCtrlEnd},
      {"linux", "\x1b[[A", F(1)},
      // With modifiers: kUP3, kf13, kf25, kf49, kLFT.
      {"xterm", "\x1b[1;3A", Scan(152)},
      {"xterm", "\x1b[1;2P", Scan(84)},
      {"xterm", "\x1b[1;5P", Scan(94)},
      {"xterm", "\x1b[1;3P", Scan(104)},
      {"linux", "\x1b[34~", Scan(91)},
      {"rxvt-unicode", "\x1b[d", keys::kLeft},
      // rxvt numbers its keys with modifiers in tens: kf13 is Shift+F3,
      // kf21 Shift+F11, kf23 Ctrl+F1.
      {"rxvt", "\x1b[25~", Scan(86)},
      {"rxvt", "\x1b[23$", Scan(135)},
      {"rxvt", "\x1b[11^", Scan(94)},
      {"rxvt", "\x1b[24@", Scan(138)},
  };
  const char* saved = std::getenv("TERM");
  // Copied before the first setenv, which may invalidate the pointer getenv returned. From then on
  // the pointer only tells whether TERM was set at all.
  std::string saved_term = saved ? saved : "";
  for (const Named& c : cases) {
    setenv("TERM", c.term, 1);
    TerminalStrings strings = ReadTerminalStrings(-1);
    // Which entries are installed depends on the machine, so a missing one is reported and passed
    // over instead of failing the test.
    if (strings.keys.empty()) {
      std::printf("no terminfo entry for %s here\n", c.term);
      continue;
    }
    bool listed = false;
    // The loop goes on after a match, so if the bytes are listed twice, both entries must name the
    // expected key.
    for (const KeySequence& sequence : strings.keys) {
      if (sequence.bytes == c.bytes) {
        listed = true;
        EXPECT_EQ(sequence.key, c.key) << c.term;
      }
    }
    EXPECT_TRUE(listed) << c.term;
  }
  // An unset TERM is not the same as an empty one, so it is removed again. The checks above are
  // EXPECTs, which do not return early, so this is reached even when one fails.
  if (saved) {
    setenv("TERM", saved_term.c_str(), 1);
  } else {
    unsetenv("TERM");
  }
}

TEST(TerminalStrings, CursorShapesAndKeypadMode) {
  const char* saved = std::getenv("TERM");
  std::string saved_term = saved ? saved : "";
  setenv("TERM", "xterm", 1);
  TerminalStrings xterm = ReadTerminalStrings(-1);
  setenv("TERM", "linux", 1);
  TerminalStrings linux_console = ReadTerminalStrings(-1);
  setenv("TERM", "no-such-terminal-anywhere", 1);
  TerminalStrings unknown = ReadTerminalStrings(-1);
  // TERM goes back before any check, because GTEST_SKIP below returns from the test at once.
  if (saved) {
    setenv("TERM", saved_term.c_str(), 1);
  } else {
    unsetenv("TERM");
  }
  if (xterm.keys.empty() || linux_console.keys.empty()) {
    GTEST_SKIP() << "terminfo entries for xterm and linux are not installed";
  }
  // Application mode for the cursor keys and then for the keypad; in it the arrows arrive as Esc O
  // A and the like, which the decoder takes as well as Esc [ A.
  EXPECT_EQ(xterm.keypad_on, "\x1b[?1h\x1b=");
  EXPECT_EQ(xterm.cursor.overwrite, "\x1b[3 q");
  EXPECT_EQ(xterm.cursor.insert, "\x1b[1 q");
  EXPECT_EQ(xterm.cursor.reset, "\x1b[0 q");  // the user's own shape
  // The linux console has its own sequence for the cursor's shape, so the strings must come from
  // the entry and cannot be fixed to the xterm ones.
  EXPECT_EQ(linux_console.cursor.overwrite, "\x1b[?2c");
  EXPECT_EQ(linux_console.cursor.insert, "\x1b[?4c");
  // A terminal with no entry gives empty results and no failure, which is also how the checks for
  // missing entries above recognise one.
  EXPECT_TRUE(unknown.keys.empty());
  EXPECT_TRUE(unknown.cursor.insert.empty());
}

}  // namespace
}  // namespace vorplex::testing
