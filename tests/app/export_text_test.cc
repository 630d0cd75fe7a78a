#include "app/export_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorplex::testing {
namespace {

std::string Exported(std::string_view cp437, bool csv) {
  std::string out(ExportFieldRoom(cp437.size()), '?');
  out.resize(
      static_cast<size_t>(PutExportField(out.data(), cp437, csv) - out.data()));
  return out;
}

TEST(PutExportField, TrimsTheTailAndShowsEveryByteAsItsGlyph) {
  struct Case {
    std::string cp437;
    std::string utf8;
  };
  const std::vector<Case> cases = {
      {"NAME.TXT    ", "NAME.TXT"},
      {std::string("1.0\0\0", 5), "1.0"},
      {std::string(5, '\0'), ""},
      {std::string(" a b \0 \0", 8), " a b"},
      {std::string("A\0B", 3), "A B"},         // a zero byte inside is a blank
      {"\x01\x09\x0A\x0D\x1B\x7F", "☺○◙♪←⌂"},  // never a control character
      {"\x80\x81\xE1\xFF", "Çüß\u00A0"},
      {"\xDB\xB0", "█░"},
      {"x,\"y\"", "x,\"y\""},
      // Fields longer than eight bytes are tested eight bytes at a time.
      {"ABCDEFG\x01HIJ", "ABCDEFG☺HIJ"},
      {"ABCDEF\x7FGHIJ", "ABCDEF⌂GHIJ"},
      {"A\x81"
       "CDEFGHIJK   ",
       "AüCDEFGHIJK"},
      {"~~~~~~~~ ~~", "~~~~~~~~ ~~"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Exported(c.cp437, false), c.utf8) << c.utf8;
  }
}

TEST(PutExportField, QuotesOnlyTheValuesThatNeedIt) {
  struct Case {
    std::string cp437;
    std::string csv;
  };
  const std::vector<Case> cases = {
      {"plain text", "plain text"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"    ", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"line\nend\r", "line◙end♪"},  // a line end never reaches the output
      {"\x81,\xE1", "\"ü,ß\""},
      {" lead", " lead"},
      {"ABCDEFG,HIJ", "\"ABCDEFG,HIJ\""},
      {"ABCDEFGHI\"J", "\"ABCDEFGHI\"\"J\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Exported(c.cp437, true), c.csv) << c.cp437;
  }
}

TEST(Cp437FromUtf8, TypesWhatTheKeyboardCouldType) {
  EXPECT_EQ(Cp437FromUtf8("dos"), "dos");
  EXPECT_EQ(Cp437FromUtf8("Çüé"), "\x80\x81\x82");
  EXPECT_EQ(Cp437FromUtf8("½ ░"), "\xAB \xB0");
  EXPECT_EQ(Cp437FromUtf8(""), "");
  EXPECT_EQ(Cp437FromUtf8("€"), std::nullopt);         // not in the code page
  EXPECT_EQ(Cp437FromUtf8("\xC3"), std::nullopt);      // cut short
  EXPECT_EQ(Cp437FromUtf8("\xC3(x"), std::nullopt);    // not a continuation
  EXPECT_EQ(Cp437FromUtf8("\xC0\x80"), std::nullopt);  // overlong
}

}  // namespace
}  // namespace vorplex::testing
