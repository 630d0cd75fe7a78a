/*
 * Checks fixed-width records against byte strings written out by hand: a 59-byte catalogue record,
 * a 5-byte add-log record and a 12-byte flag text. Record encodings are compared with literal
 * bytes and then decoded back, so a mistake made alike in both directions still shows. The
 * leading-words test takes another path, packing the first sixteen bytes of an image into two
 * integers and decoding only from those.
 */
#include "catalog/records.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vorplex {
namespace {

template <size_t N>
std::string Bytes(const std::array<uint8_t, N>& bytes) {
  // The length comes from the array, so zero bytes inside an image are kept; conversion from a C
  // string would stop at the first one.
  return std::string(reinterpret_cast<const char*>(bytes.data()), N);
}

std::string Zeros(size_t count) { return std::string(count, '\0'); }

TEST(CatalogRecord, EncodesEachFieldToTheByte) {
  struct Case {
    const char* name;
    const char* file_name;
    int16_t disk;
    std::string description;
    const char* version;  // nullptr: as a new record has it
    std::string expected;
  };
  const std::string long_description(45, 'D');
  // Disk numbers are stored low byte first: 300 is 0x012C and gives 2C 01, and -2 gives FE FF. A
  // version left unset stays five zero bytes, while an empty text becomes five blanks. The
  // two-byte literals carry an explicit length because some hold a zero byte.
  const Case cases[] = {
      {"six-letter name, new record", "README", 12, "<NO DESCRIP>", nullptr,
       "README      " + std::string("\x0C\x00", 2) + "<NO DESCRIP>" +
           std::string(28, ' ') + Zeros(5)},
      {"8.3 name fills the field", "ABCDEFGH.TXT", 1, "", nullptr,
       "ABCDEFGH.TXT" + std::string("\x01\x00", 2) + std::string(40, ' ') +
           Zeros(5)},
      {"long description cut at 40, three-character version", "A.B", 300,
       long_description, "1.2",
       "A.B         " + std::string("\x2C\x01", 2) + std::string(40, 'D') +
           "1.2  "},
      {"negative disk number", "X", -2, "d", "12345",
       "X           " + std::string("\xFE\xFF", 2) + "d" +
           std::string(39, ' ') + "12345"},
      {"largest disk number", "X", 32767, "", "",
       "X           " + std::string("\xFF\x7F", 2) + std::string(40, ' ') +
           std::string(5, ' ')},
      {"smallest disk number", "X", -32768, "", "",
       "X           " + std::string("\x00\x80", 2) + std::string(40, ' ') +
           std::string(5, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CatalogRecord record;
    record.file_name = FieldText<12>(c.file_name);
    record.disk_number = c.disk;
    record.description = FieldText<40>(c.description);
    if (c.version != nullptr) record.version = FieldText<5>(c.version);
    CatalogImage image = record.Encode();
    // Guards the table itself, 12 + 2 + 40 + 5 bytes, so that a miscounted literal is not taken
    // for a fault in Encode.
    ASSERT_EQ(c.expected.size(), 59u);
    EXPECT_EQ(Bytes(image), c.expected);
    EXPECT_EQ(CatalogRecord::Decode(image), record);
  }
}

TEST(CatalogRecord, DecodesStoredBytesAsTheyAre) {
  CatalogImage image{};
  CatalogRecord zero = CatalogRecord::Decode(image);
  EXPECT_EQ(zero.FileNameText(), Zeros(12));
  EXPECT_EQ(zero.disk_number, 0);
  EXPECT_EQ(zero.DescriptionText(), Zeros(40));
  EXPECT_EQ(zero.VersionText(), Zeros(5));

  // Trailing blanks and bytes of any value come back untouched.
  for (size_t i = 0; i < image.size(); ++i) {
    // The sum wraps past 255, so bytes 56 to 58 are 0 to 2. Bytes 12 and 13 are 212 and 213, D4
    // and D5, which read low byte first make the 0xD5D4 expected below.
    image[i] = static_cast<uint8_t>(200 + i);
  }
  CatalogRecord record = CatalogRecord::Decode(image);
  EXPECT_EQ(record.disk_number, static_cast<int16_t>(0xD5D4));
  EXPECT_EQ(record.Encode(), image);
}

// The name and disk number come from the words of the image's first
// sixteen bytes, first byte highest; the other fields are left as they are.
TEST(CatalogRecord, DecodesTheNameAndDiskNumberFromTheLeadingWords) {
  const std::vector<std::pair<std::string, int16_t>> cases = {
      {"ABCDEFGH.TXT", 1},
      {"A", 257},
      {"\x81\xFF  Z\xA0.\x01", -2},
      {std::string(12, '\0'), -32768},
      {"README", 32767},
      {"X", 256}};
  for (const auto& [name, disk] : cases) {
    SCOPED_TRACE(name);
    CatalogRecord record;
    record.file_name = FieldText<12>(name);
    record.disk_number = disk;
    record.description = FieldText<40>("KEPT");
    const CatalogImage image = record.Encode();
    uint64_t words[2] = {0, 0};
    for (size_t at = 0; at < 16; ++at) {
      // After eight shifts byte 0 stands in the top eight bits. The second word ends with the disk
      // number's two bytes and the first two characters of the description, which the decoder must
      // ignore.
      words[at / 8] = words[at / 8] << 8 | image[at];
    }
    CatalogRecord decoded;
    decoded.description = FieldText<40>("OTHER");
    decoded.version = FieldText<5>("1.0");
    decoded.DecodeLeadingWords(words[0], words[1]);
    EXPECT_EQ(Bytes(decoded.file_name), Bytes(record.file_name));
    EXPECT_EQ(decoded.disk_number, disk);
    EXPECT_EQ(decoded.DescriptionText(), FieldView(FieldText<40>("OTHER")));
    EXPECT_EQ(decoded.VersionText(), "1.0  ");
  }
}

TEST(AddLogRecord, EncodesMarkerDiskAndRecordNumber) {
  struct Case {
    int16_t disk;
    int16_t record_number;
    std::string expected;
  };
  // 40000 is 0x9C40, kept as -25536 and written 40 9C.
  const Case cases[] = {
      {12, 1, std::string("A\x0C\x00\x01\x00", 5)},
      {-1, 3, std::string("A\xFF\xFF\x03\x00", 5)},
      {32767, 32767, std::string("A\xFF\x7F\xFF\x7F", 5)},
      // Record 40000 is kept as its low 16 bits.
      {5, static_cast<int16_t>(40000 & 0xFFFF),
       std::string("A\x05\x00\x40\x9C", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record_number);
    AddLogRecord log{'A', c.disk, c.record_number};
    auto bytes = log.Encode();
    EXPECT_EQ(Bytes(bytes), c.expected);
    AddLogRecord back = AddLogRecord::Decode(bytes);
    EXPECT_EQ(back.marker, 'A');
    EXPECT_EQ(back.disk_number, c.disk);
    EXPECT_EQ(back.record_number, c.record_number);
  }
}

TEST(FlagText, NewFlagIsNewAndNineBlanks) {
  FlagText flag = NewFlagText();
  EXPECT_EQ(Bytes(flag), "NEW         ");
  EXPECT_TRUE(FlagIsSet(flag));
}

TEST(FlagText, IsSetWhenItsFirstThreeCharactersAreNew) {
  struct Case {
    std::string bytes;
    bool set;
  };
  const Case cases[] = {
      {Zeros(12), false},
      {"NEW" + Zeros(9), true},
      {"NEWER       ", true},
      {"new         ", false},
      {" NEW        ", false},
      {"NEX         ", false},
      {std::string(12, ' '), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    FlagText flag;
    // Copies twelve characters whatever the row holds, so each row must be a full twelve long.
    std::copy_n(c.bytes.begin(), flag.size(), flag.begin());
    EXPECT_EQ(FlagIsSet(flag), c.set);
  }
}

}  // namespace
}  // namespace vorplex
