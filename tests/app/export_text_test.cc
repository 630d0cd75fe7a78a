#include "app/export_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "support/test_program.h"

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

// The lines of `images` by `path`.
std::string LinesBy(std::span<const uint8_t> images, bool csv,
                    VectorPath path) {
  std::string out((images.size() / kCatalogRecordLength + 1) * kExportLineRoom,
                  '?');
  out.resize(static_cast<size_t>(PutExportLines(out.data(), images, csv, path) -
                                 out.data()));
  return out;
}

// The paths this processor takes, the plain one first.
std::vector<VectorPath> PathsHere() {
  std::vector<VectorPath> paths;
  for (VectorPath path :
       {VectorPath::kPlain, VectorPath::kSse2, VectorPath::kWide}) {
    if (path <= WidestPath()) paths.push_back(path);
  }
  return paths;
}

// The record's line without its line end, by every path of this processor,
// which must agree.
std::string ExportedRecord(const CatalogImage& image, bool csv) {
  std::string out = LinesBy(image, csv, WidestPath());
  for (VectorPath path : PathsHere()) {
    EXPECT_EQ(LinesBy(image, csv, path), out) << static_cast<int>(path);
  }
  EXPECT_TRUE(out.ends_with('\n'));
  out.pop_back();
  return out;
}

// The record's fields each as PutExportField writes it.
std::string FieldByField(const CatalogImage& image, bool csv) {
  const std::string separator = csv ? "," : "\t";
  return Exported(CatalogRecord::FileNameOf(image), csv) + separator +
         std::to_string(CatalogRecord::DiskNumberOf(image)) + separator +
         Exported(CatalogRecord::DescriptionOf(image), csv) + separator +
         Exported(CatalogRecord::VersionOf(image), csv);
}

TEST(PutExportLines, WritesEachFieldAsPutExportFieldDoes) {
  // Every kind of byte at every place of a full record and of a short one.
  std::vector<CatalogImage> bases = {
      MakeRecord("GAMEFILE.EXE", 1234,
                 "A DESCRIPTION THAT FILLS ALL OF ITS ROOM", "1.0.2")
          .Encode(),
      MakeRecord("A", 7, "", "").Encode()};
  bases.back().fill(0);
  for (const CatalogImage& base : bases) {
    for (size_t at = 0; at < base.size(); ++at) {
      for (int byte : {0, int{' '}, int{','}, int{'"'}, int{'\n'}, 0x1F, 0x7F,
                       0x80, 0xFF, int{'q'}}) {
        CatalogImage image = base;
        image[at] = static_cast<uint8_t>(byte);
        for (bool csv : {false, true}) {
          ASSERT_EQ(ExportedRecord(image, csv), FieldByField(image, csv))
              << "byte " << byte << " at " << at << (csv ? " csv" : "");
        }
      }
    }
  }
  for (int disk :
       {-32768, -10000, -1, 0, 9, 10, 99, 100, 999, 1000, 9999, 10000, 32767}) {
    const CatalogImage image =
        MakeRecord("N", static_cast<int16_t>(disk), "D", "V").Encode();
    EXPECT_EQ(ExportedRecord(image, true),
              "N," + std::to_string(disk) + ",D,V");
  }
  EXPECT_EQ(ExportedRecord(
                MakeRecord("A,B", -12, "say \"x\"", "1\x81").Encode(), true),
            "\"A,B\",-12,\"say \"\"x\"\"\",1ü");
}

TEST(PutExportLines, KeepsTheOrderOfPlainAndConvertedRecordsInARun) {
  // Records to convert or quote first, last and next to each other.
  const std::vector<CatalogImage> records = {
      MakeRecord("A,B", 1).Encode(),    MakeRecord("PLAIN.TXT", 2).Encode(),
      MakeRecord("\x81", 3).Encode(),   MakeRecord("Q\"", 4).Encode(),
      MakeRecord("PLAIN2", 5).Encode(), MakeRecord("LAST,", 6).Encode()};
  std::vector<uint8_t> run;
  std::string expected;
  for (const CatalogImage& record : records) {
    run.insert(run.end(), record.begin(), record.end());
    expected += ExportedRecord(record, true) + "\n";
  }
  // A part of a record at the end of the run is left out.
  run.resize(run.size() + 7, 'X');
  for (VectorPath path : PathsHere()) {
    EXPECT_EQ(LinesBy(run, true, path), expected) << static_cast<int>(path);
  }
}

TEST(PutExportLines, EveryPathWritesThePlainPathsLinesForRandomRecords) {
  // Bytes mostly plain, with the few that need converting or quoting, so
  // that runs mix both kinds of record; runs of every length up to 300
  // records and a part of one.
  std::mt19937 random(23);
  constexpr char kSpecial[] = {0,
                               ' ',
                               ',',
                               '"',
                               '\n',
                               0x1F,
                               0x7F,
                               static_cast<char>(0x80),
                               static_cast<char>(0xFF)};
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> run(static_cast<size_t>(round) * kCatalogRecordLength +
                             round % 7);
    const unsigned special_one_in = 4 + round % 200;
    for (uint8_t& byte : run) {
      byte = random() % special_one_in == 0
                 ? static_cast<uint8_t>(kSpecial[random() % sizeof kSpecial])
                 : static_cast<uint8_t>('A' + random() % 26);
    }
    for (bool csv : {false, true}) {
      const std::string plain = LinesBy(run, csv, VectorPath::kPlain);
      for (VectorPath path : PathsHere()) {
        ASSERT_EQ(LinesBy(run, csv, path), plain)
            << "round " << round << " path " << static_cast<int>(path);
      }
    }
  }
}

// The pair's line without its line end, written into a room of exactly
// PairLineRoom bytes, so that the sanitizers catch a write past it.
std::string PairLine(int64_t item, const DuplicatePair& pair, bool csv) {
  std::vector<char> room(PairLineRoom(pair), '?');
  const char* end = PutPairLine(room.data(), item, pair, csv);
  EXPECT_EQ(end[-1], '\n');
  return std::string(static_cast<const char*>(room.data()), end - 1);
}

// The pair's fields each as PutExportField writes it.
std::string PairFieldByField(int64_t item, const DuplicatePair& pair,
                             bool csv) {
  const std::string separator = csv ? "," : "\t";
  return std::to_string(item) + separator +
         Exported(pair.first.FileNameText(), csv) + separator +
         std::to_string(pair.first.disk_number) + separator +
         Exported(pair.second.FileNameText(), csv) + separator +
         std::to_string(pair.second.disk_number) + separator +
         Exported(pair.note, csv);
}

TEST(PutPairLine, WritesEachFieldAsPutExportFieldDoes) {
  // Every kind of byte at every place of both names, full and short.
  const std::vector<CatalogRecord> bases = {
      MakeRecord("GAMEFILE.EXE", 1234), MakeRecord("A", 7), MakeRecord("", 0)};
  for (const CatalogRecord& base : bases) {
    for (size_t at = 0; at < base.file_name.size(); ++at) {
      for (int byte : {0, int{' '}, int{','}, int{'"'}, int{'\n'}, 0x1F, 0x7F,
                       0x80, 0xFF, int{'q'}}) {
        DuplicatePair pair{.first = base, .second = base, .note = ""};
        pair.first.file_name[at] = static_cast<uint8_t>(byte);
        pair.second.file_name[base.file_name.size() - 1 - at] =
            static_cast<uint8_t>(byte);
        for (bool csv : {false, true}) {
          ASSERT_EQ(PairLine(1, pair, csv), PairFieldByField(1, pair, csv))
              << "byte " << byte << " at " << at << (csv ? " csv" : "");
        }
      }
    }
  }
}

TEST(PutPairLine, WritesItemsDisksAndNotes) {
  const std::string kLongNote(200, '"');
  struct Case {
    int64_t item;
    int16_t first_disk;
    int16_t second_disk;
    std::string_view note;
  };
  const std::vector<Case> cases = {
      {1, 3, 3, "POSSIBLE ERROR"},
      {9999, -12, 40, "POSSIBLE ARJ FILE"},
      {10000, -32768, 32767, ""},
      {1860634, 9999, 10000, ""},
      {INT64_MAX, 0, -1, "a \"note\", quoted"},
      // A note of any length has its room.
      {2, 1, -10000, std::string_view(kLongNote)},
  };
  for (const Case& c : cases) {
    const DuplicatePair pair{.first = MakeRecord("TOOLA.ARJ", c.first_disk),
                             .second = MakeRecord("TOOLA.A01", c.second_disk),
                             .note = c.note};
    for (bool csv : {false, true}) {
      EXPECT_EQ(PairLine(c.item, pair, csv),
                PairFieldByField(c.item, pair, csv))
          << c.item << (csv ? " csv" : "");
    }
  }
  const DuplicatePair pair{.first = MakeRecord("A,B", -12),
                           .second = MakeRecord("\x81\"", 40),
                           .note = "POSSIBLE ERROR"};
  EXPECT_EQ(PairLine(7, pair, true),
            "7,\"A,B\",-12,\"ü\"\"\",40,POSSIBLE ERROR");
  EXPECT_EQ(PairLine(7, pair, false), "7\tA,B\t-12\tü\"\t40\tPOSSIBLE ERROR");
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
