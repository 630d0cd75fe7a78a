// The terminal's character set: glyphs written in it, typed bytes read in
// it, and the locale that names it.
#include "platform/terminal/terminal_charset.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/terminal/cp437_glyphs.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/screen_writer.h"
#include "shell/number_text.h"
#include "support/scripted_terminal.h"
#include "support/test_locales.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

using keys::Char;

// Checks conversion between code page 437 and a terminal's character set in both directions. Going
// out, a GlyphTable turns screen codes into bytes that ScreenWriter sends; coming in, a
// TypedTextConverter turns typed bytes into code page 437 for a KeyDecoder to split into keys.
// CharsetOfTerminal chooses both from a set name and a terminal type, and AdoptUserLocale yields
// such a name from the environment. The locale tests change settings of the whole process, so
// their fixture resets them after each test.
constexpr const char* kAscii = "ANSI_X3.4-1968";

TEST(GlyphTable, GlyphsInTheTerminalsSet) {
  struct Case {
    const char* codeset;
    uint8_t code;
    std::string_view shown;
  } cases[] = {
      {"ISO-8859-1", 130, "\xE9"},  // e acute
      {"ISO-8859-1", 225, "\xDF"},  // sharp s
      {"ISO-8859-1", 20, "\xB6"},   // pilcrow
      {"ISO-8859-1", 255, "\xA0"},  // no-break space
      {"ISO-8859-1", 201, "+"},     // double corner
      {"ISO-8859-1", 205, "-"},     // double line across
      {"ISO-8859-1", 186, "|"},     // double line down
      {"ISO-8859-1", 197, "+"},     // crossing
      {"ISO-8859-1", 176, "#"},     // light shade
      {"ISO-8859-1", 219, "#"},     // full block
      {"ISO-8859-1", 1, "o"},       // smiling face
      {"ISO-8859-1", 0, " "},
      {"ISO-8859-1", 65, "A"},
      {kAscii, 130, "e"},
      {kAscii, 142, "A"},  // A diaeresis
      {kAscii, 20, "P"},
      {kAscii, 24, "^"},   // arrow up
      {kAscii, 127, "?"},  // house
      {kAscii, 255, " "},
      {kAscii, 187, "+"},
      {"IBM437", 201, "\xC9"},  // the codes themselves
      {"IBM437", 130, "\x82"},
      {"IBM437", 1, "o"},       // a control code in that set
      {"IBM856", 1, "o"},       // the set has it as a control code
      {"KOI8-R", 196, "\x80"},  // a line in the set's upper half
      {"KOI8-R", 130, "e"},
      {"EUC-JP", 196, "-"},  // two bytes there: may take two columns
      {"EUC-JP", 224, "a"},  // alpha, likewise
      {"EUC-JP", 66, "B"},
      {"NO-SUCH-SET", 130, "e"},
      {"NO-SUCH-SET", 205, "-"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GlyphTable::InCharset(c.codeset)[c.code], c.shown)
        << c.codeset << " code " << int{c.code};
  }
}

TEST(GlyphTable, EveryGlyphIsOnePrintedByte) {
  for (const char* codeset : {"ISO-8859-1", kAscii, "IBM437", "IBM856",
                              "KOI8-R", "EUC-JP", "NO-SUCH-SET"}) {
    GlyphTable table = GlyphTable::InCharset(codeset);
    for (int code = 0; code < 256; ++code) {
      std::string_view glyph = table[static_cast<uint8_t>(code)];
      ASSERT_EQ(glyph.size(), 1u) << codeset << " code " << code;
      auto byte = static_cast<uint8_t>(glyph[0]);
      // A byte below 0x20, or 0x7F, would act on the terminal instead of filling a cell. Bytes
      // 0x80 to 0x9F are let through because some sets print them, as KOI8-R does with 0x80 for a
      // line.
      EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << codeset << " code " << code;
      if (std::string_view(codeset) == kAscii) {
        EXPECT_LT(byte, 0x80) << "code " << code;
      }
    }
  }
  // Code page 437 itself: every code outside the control codes as it is.
  GlyphTable cp437 = GlyphTable::InCharset("IBM437");
  for (int code = 32; code < 256; ++code) {
    // As a byte 127 is the delete control, so this code cannot stand for itself; the loop above
    // still requires a printable byte for it.
    if (code == 127) continue;
    EXPECT_EQ(cp437[static_cast<uint8_t>(code)],
              std::string(1, static_cast<char>(code)))
        << "code " << code;
  }
}

TEST(Cp437AsciiForms, LinesCornersAndBlocks) {
  for (int code = 0; code < 256; ++code) {
    char form = kCp437AsciiForms[code];
    EXPECT_TRUE(form >= 0x20 && form < 0x7F) << "code " << code;
    if (code >= 32 && code < 127) {
      EXPECT_EQ(form, code);
    }
  }
  // Codes 179 to 218 are all line-drawing glyphs, so whatever is not a straight line is a corner
  // or junction and becomes a plus: 186 gives |, 205 gives - and 201 gives +.
  for (int code = 179; code <= 218; ++code) {
    char32_t glyph = kCp437Glyphs[code];
    char expected = glyph == U'│' || glyph == U'║'   ? '|'
                    : glyph == U'─' || glyph == U'═' ? '-'
                                                     : '+';
    EXPECT_EQ(kCp437AsciiForms[code], expected) << "code " << code;
  }
  for (int code : {176, 177, 178, 219, 220, 221, 222, 223, 254}) {
    EXPECT_EQ(kCp437AsciiForms[code], '#') << "code " << code;
  }
}

TEST(ScreenWriter, WritesTheGlyphsOfTheTerminalsSet) {
  CellGrid grid;
  grid.fill(Cell{' ', 0x07});
  const uint8_t codes[] = {201, 205, 130, 219, 187};
  // The codes go into neighbouring cells from the first one on, so their glyphs must come out as
  // one unbroken run: 201, 205, 130, 219, 187 become +, -, 0xE9, #, +.
  for (size_t i = 0; i < std::size(codes); ++i) grid[i].character = codes[i];
  ScreenWriter writer({}, GlyphTable::InCharset("ISO-8859-1"));
  std::string bytes = writer.Update(grid, CursorView{});
  EXPECT_NE(bytes.find("+-\xE9#+"), std::string::npos);
  // Only e acute lies outside ASCII here, so any other high byte would mean a glyph had been sent
  // in another encoding, such as UTF-8.
  for (char byte : bytes) {
    auto value = static_cast<uint8_t>(byte);
    EXPECT_TRUE(value < 0x80 || value == 0xE9) << int{value};
  }
}

// Typed bytes as the key decoder then reads them; keys without a PC code
// are left out.
std::vector<PcKey> TypedKeys(const std::string& codeset,
                             const std::vector<std::string>& reads) {
  // The converter and decoder outlive the single reads because either may hold an unfinished
  // sequence. In EUC-JP, 0xA6 at the end of one read and 0xC1 at the start of the next make one
  // alpha, code 0xE0.
  TypedTextConverter typed(codeset);
  KeyDecoder decoder;
  std::vector<KeyPress> presses;
  for (const std::string& read : reads) {
    decoder.Feed(typed.Convert(read), presses);
  }
  std::vector<PcKey> keys;
  for (const KeyPress& press : presses) {
    if (press) keys.push_back(*press);
  }
  return keys;
}

TEST(TypedTextConverter, TypedBytesBecomeCodePage437) {
  struct Case {
    const char* name;
    const char* codeset;
    std::vector<std::string> reads;
    std::vector<PcKey> keys;
  } cases[] = {
      {"latin-1 letters",
       "ISO-8859-1",
       {"a\xE9\xFC\xA3z"},
       {Char('a'), Char('\x82'), Char('\x81'), Char('\x9C'), Char('z')}},
      {"latin-1 sign without a code", "ISO-8859-1", {"\xA4x"}, {Char('x')}},
      {"latin-1 keys",
       "ISO-8859-1",
       {"\x1b[A\r\x7f\x03"},
       {keys::kUp, keys::kEnter, keys::kBackspace, keys::kCtrlC}},
      {"latin-1 sequence split",
       "ISO-8859-1",
       {"\x1b[", "B\xE9"},
       {keys::kDown, Char('\x82')}},
      {"ascii drops the rest",
       kAscii,
       {"a\xE9\xC3\xA9z"},
       {Char('a'), Char('z')}},
      {"unknown set as ascii",
       "NO-SUCH-SET",
       {"a\xE9z"},
       {Char('a'), Char('z')}},
      {"code page 437",
       "IBM437",
       {"\xC9\x82\xE0"},
       {Char('\xC9'), Char('\x82'), Char('\xE0')}},
      {"two-byte set split",
       "EUC-JP",
       {"\xA6", "\xC1\xA8\xA1"},
       {Char('\xE0'), Char('\xC4')}},  // alpha, a line across
      {"broken two-byte character", "EUC-JP", {"\xA6", "\x1b[A"}, {keys::kUp}},
  };
  // A typed character without a code page 437 code is dropped and its neighbours are kept: 0xA4
  // then x in ISO-8859-1 gives just x. A lead byte followed by an escape sequence is dropped too,
  // and the sequence must still arrive whole as the up key.
  for (const Case& c : cases) {
    EXPECT_EQ(TypedKeys(c.codeset, c.reads), c.keys) << c.name;
  }
}

TEST(CharsetOfTerminal, FromTheLocalesSetAndTheTerminalType) {
  struct Case {
    const char* codeset;
    const char* term;
    bool typed_converted;
    std::string_view corner;
    // On the Linux console byte 0x9B begins a control sequence, so the cent sign falls back to c
    // there, while xterm with the same set is expected to get the byte itself.
    std::string_view cent;  // code 155, byte 155 in code page 437
    // Expected only where code page 437 meets a linux terminal type, variants such as
    // linux-16color included: ESC ( U switches the console to its direct font mapping and ESC ( B
    // goes back to the default one.
    const char* start;
    const char* restore;
  } cases[] = {
      {"UTF-8", "xterm", false, "╔", "¢", "", ""},
      {"utf8", "linux", false, "╔", "¢", "", ""},
      {"ISO-8859-1", "linux", true, "+", "\xA2", "", ""},
      {kAscii, "linux", true, "+", "c", "", ""},
      {"IBM437", "linux", true, "\xC9", "c", "\x1b(U", "\x1b(B"},
      {"CP437", "linux-16color", true, "\xC9", "c", "\x1b(U", "\x1b(B"},
      {"IBM437", "xterm", true, "\xC9", "\x9B", "", ""},
  };
  for (const Case& c : cases) {
    TerminalCharset charset = CharsetOfTerminal(c.codeset, c.term);
    EXPECT_EQ(charset.typed != nullptr, c.typed_converted) << c.codeset;
    EXPECT_EQ(charset.glyphs[201], c.corner) << c.codeset;
    EXPECT_EQ(charset.glyphs[155], c.cent) << c.codeset << " " << c.term;
    EXPECT_EQ(charset.start, c.start) << c.codeset << " " << c.term;
    EXPECT_EQ(charset.restore, c.restore) << c.codeset << " " << c.term;
  }
}

// Runs with the environment's locale settings replaced, and puts the
// process back into the C locale afterwards.
class UserLocale : public ::testing::Test {
 protected:
  // Runs after a skipped test as well. The variables are removed, not put back to earlier values,
  // and this happens while the folder that LOCPATH names still exists.
  void TearDown() override {
    unsetenv("LC_ALL");
    unsetenv("LOCPATH");
    std::setlocale(LC_ALL, "C");
  }
  // Both variables must be set before AdoptUserLocale runs. LOCPATH makes the C library look for
  // locales in the test's own folder, and LC_ALL outranks LANG and the other LC_ settings, so the
  // machine's own configuration does not decide the result.
  std::string Adopt(const std::string& name) {
    setenv("LOCPATH", folder.path().c_str(), 1);
    setenv("LC_ALL", name.c_str(), 1);
    return AdoptUserLocale();
  }
  TempFolder folder;
};

TEST_F(UserLocale, NamesTheCharacterSet) {
  EXPECT_EQ(Adopt("C"), kAscii);
  EXPECT_EQ(Adopt("C.UTF-8"), "UTF-8");
  // An empty name means the locale could not be built, so the two checks above, which need no
  // built locale, come first and still count when the test is skipped.
  std::string latin1 = MakeLocale(folder.path(), "en_US", "ISO-8859-1");
  if (latin1.empty()) GTEST_SKIP() << "localedef or locale sources missing";
  EXPECT_EQ(Adopt(latin1), "ISO-8859-1");
}

TEST_F(UserLocale, NumbersKeepTheirPoint) {
  std::string german = MakeLocale(folder.path(), "de_DE", "UTF-8");
  if (german.empty()) GTEST_SKIP() << "localedef or locale sources missing";
  EXPECT_EQ(Adopt(german), "UTF-8");
  // A null name only queries the setting. This proves that the German locale is in force, without
  // which the number checks below would pass for the wrong reason.
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), german.c_str());
  // German writes a decimal comma, so 1.5 would turn into 1,5 if number formatting followed the
  // adopted locale.
  EXPECT_EQ(NumberText(1.5f), " 1.5");
  EXPECT_EQ(NumberText(1234567.0f), " 1234567");
}

}  // namespace
}  // namespace vorplex::testing
