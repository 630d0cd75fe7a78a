/*
 * Draws every record from one generator with a fixed seed and returns them as one string, which
 * CatalogAsLines can turn into text lines. The order of the draws decides the bytes: a draw added,
 * dropped or moved changes the records after it, and with them the counts measured on them.
 */
#include "catalog_generator.h"

#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace vorplex::bench {
namespace {

constexpr std::array<const char*, 48> kSyllables = {
    "GAM",  "ARC",  "UTIL", "DOOM", "PK",   "ZIP",  "TETR", "CHESS",
    "DISK", "EDIT", "MOD",  "SND",  "VGA",  "BBS",  "QED",  "FONT",
    "PNT",  "CALC", "WORD", "STAR", "MAZE", "TREK", "LHA",  "SCAN",
    "BASE", "COPY", "MENU", "TERM", "MAIL", "FAX",  "PRN",  "VIEW",
    "CAD",  "MUS",  "ANSI", "BIOS", "DEMO", "KBD",  "MOUS", "NET",
    "PIC",  "QUIZ", "RAM",  "SPEL", "TASK", "UNZ",  "WIN",  "XMS"};
// Characters of the rest of a name.
constexpr char kNameCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// The empty entry must stay at index 12, since the twins below draw a new extension from the first
// twelve only. It gives a name without a dot.
constexpr std::array<const char*, 14> kExtensions = {
    "ZIP", "ARJ", "EXE", "COM", "TXT", "DOC", "ARC",
    "LZH", "BAT", "C",   "H",   "GIF", "",    "ZOO"};
constexpr std::array<const char*, 6> kDescriptions = {
    "SHAREWARE GAME", "ARCHIVE UTILITY", "VGA DEMO FROM A BBS",
    "TEXT EDITOR",    "MOD PLAYER",      "FONT COLLECTION"};
// A few names begin outside the range "!" to "Z".
constexpr std::array<char, 6> kOddFirst = {'_', '~', '{', 'a', '\x81', ' '};

}  // namespace

std::string GenerateCatalog(int64_t count) {
  std::mt19937 random(20261222);
  constexpr size_t kRecentNames = 4096;
  std::vector<std::string> recent;
  std::string bytes;
  bytes.reserve(static_cast<size_t>(count) * kCatalogRecordLength);
  for (int64_t i = 0; i < count; ++i) {
    std::string name;
    // Of 100 names about 20 get a digit in front, 2 an odd first character, 2 a punctuation mark,
    // and 76 begin with the syllable itself.
    auto pick = random() % 100;
    if (pick < 20) {
      name.push_back(static_cast<char>('0' + random() % 10));
    } else if (pick < 22) {
      name.push_back(kOddFirst[random() % kOddFirst.size()]);
    } else if (pick < 24) {
      name.push_back("!#$%&-@"[random() % 7]);
    }
    name += kSyllables[random() % kSyllables.size()];
    for (auto tail = 3 + random() % 2; tail > 0; --tail) {
      // The subtraction keeps the string's closing zero byte out of the draw.
      name.push_back(kNameCharacters[random() % (sizeof kNameCharacters - 1)]);
    }
    // A digit, CHESS and four more characters make 10, cut to 8 here; a dot and three letters then
    // just fill the 12 bytes of the name field.
    if (name.size() > 8) name.resize(8);
    const char* extension = kExtensions[random() % kExtensions.size()];
    if (*extension != '\0') name += std::string(".") + extension;
    // One file in twenty is one kept before, on another diskette or packed
    // another way: the twins the duplicate finder is for.
    if (!recent.empty() && random() % 20 == 0) {
      name = recent[random() % recent.size()];
      size_t dot = name.find('.');
      if (dot != std::string::npos && random() % 2 == 0) {
        name = name.substr(0, dot) + "." +
               kExtensions[random() % 12];  // never the empty extension
      }
    }
    if (recent.size() < kRecentNames) {
      recent.push_back(name);
    } else {
      // When the pool is full a random older name gives way, so twins can lie far apart.
      recent[random() % kRecentNames] = name;
    }

    CatalogRecord record;
    record.file_name = FieldText<12>(name);
    record.disk_number = static_cast<int16_t>(1 + random() % 2000);
    record.description = FieldText<40>(
        random() % 10 == 0 ? kDescriptions[random() % kDescriptions.size()]
                           : kNoDescription);
    if (random() % 20 == 0) {
      record.version = FieldText<5>("1.0");
    } else {
      record.version.fill(0);
    }
    CatalogImage image = record.Encode();
    bytes.append(reinterpret_cast<const char*>(image.data()), image.size());
  }
  return bytes;
}

std::string CatalogAsLines(const std::string& catalog) {
  std::string lines;
  // Each record grows by three bytes: two disk bytes become four digits, and a line end follows.
  lines.reserve(catalog.size() / kCatalogRecordLength *
                (kCatalogRecordLength + 3));
  for (size_t at = 0; at + kCatalogRecordLength <= catalog.size();
       at += kCatalogRecordLength) {
    lines.append(catalog, at, 12);
    char disk[8];
    // The bytes are printed in stored order, so disk 2000 (0x07D0) gives D007. Without the casts a
    // char of 0xD0 could be negative and print as FFFFFFD0.
    std::snprintf(disk, sizeof disk, "%02X%02X",
                  static_cast<uint8_t>(catalog[at + 12]),
                  static_cast<uint8_t>(catalog[at + 13]));
    lines.append(disk, 4);
    for (size_t i = at + 14; i < at + kCatalogRecordLength; ++i) {
      char c = catalog[i];
      lines.push_back(c == '\n' || c == '\0' ? ' ' : c);
    }
    lines.push_back('\n');
  }
  return lines;
}

}  // namespace vorplex::bench
