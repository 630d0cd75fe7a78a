/*
 * Works out with plain standard library code what the program should produce, for the benchmarks
 * to check its results against. Apart from SortedLines, the functions cut the catalogue into
 * records of fixed length: name at 0, disk number at 12 with the low byte first, description at
 * 14. CountPairs compares neighbours only, so it needs the output of SortedCatalog.
 */
#include "expected_results.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "catalog/records.h"

namespace vorplex::bench {
namespace {

constexpr size_t kLength = kCatalogRecordLength;
using Image = std::array<uint8_t, kLength>;

std::string_view Record(const std::string& catalog, size_t index) {
  return std::string_view(catalog).substr(index * kLength, kLength);
}

// Drops the last three characters whatever they are: GAME.ZIP gives "GAME." with its dot, README
// gives REA, and a name of one or two characters stays whole.
std::string_view BaseName(std::string_view record) {
  std::string_view name = record.substr(0, 12);
  size_t trimmed = name.find_last_not_of(' ');
  trimmed = trimmed == std::string_view::npos ? 0 : trimmed + 1;
  return name.substr(0, trimmed < 3 ? trimmed : trimmed - 3);
}

}  // namespace

std::string SortedCatalog(const std::string& catalog) {
  std::vector<Image> images(catalog.size() / kLength);
  std::memcpy(images.data(), catalog.data(), images.size() * kLength);
  std::sort(images.begin(), images.end());
  auto first_shown = std::find_if(images.begin(), images.end(),
                                  [](const Image& i) { return i[0] >= 33; });
  // Records whose first byte is below 33, such as a blank, sort to the front and are moved behind
  // the rest here, keeping their order.
  std::rotate(images.begin(), first_shown, images.end());
  std::string sorted(images.size() * kLength, '\0');
  std::memcpy(sorted.data(), images.data(), sorted.size());
  return sorted;
}

// Three neighbours with one base name count as two pairs.
int64_t CountPairs(const std::string& sorted_catalog) {
  int64_t pairs = 0;
  size_t count = sorted_catalog.size() / kLength;
  for (size_t i = 0; i + 1 < count; ++i) {
    if (BaseName(Record(sorted_catalog, i)) ==
        BaseName(Record(sorted_catalog, i + 1))) {
      ++pairs;
    }
  }
  return pairs;
}

int64_t CountMatches(const std::string& catalog, std::string_view text) {
  int64_t matches = 0;
  for (size_t i = 0; i < catalog.size() / kLength; ++i) {
    std::string_view record = Record(catalog, i);
    // Name and description are searched apart, so a text cannot match across the disk number, and
    // a record where both match counts once.
    if (record.substr(0, 12).find(text) != std::string_view::npos ||
        record.substr(14, 40).find(text) != std::string_view::npos) {
      ++matches;
    }
  }
  return matches;
}

std::vector<std::string> NamesOnDisk(const std::string& catalog, int disk) {
  std::vector<std::string> names;
  for (size_t i = 0; i < catalog.size() / kLength; ++i) {
    std::string_view record = Record(catalog, i);
    const auto number =
        static_cast<int16_t>(static_cast<uint8_t>(record[12]) |
                             static_cast<uint8_t>(record[13]) << 8);
    if (number != disk) continue;
    std::string_view name = record.substr(0, 12);
    // For an all-blank name npos + 1 wraps to 0, which gives an empty string.
    names.emplace_back(name.substr(0, name.find_last_not_of(' ') + 1));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string SortedLines(const std::string& lines) {
  std::vector<std::string_view> views;
  for (size_t at = 0; at < lines.size();) {
    size_t end = lines.find('\n', at);
    end = end == std::string::npos ? lines.size() : end + 1;
    views.push_back(std::string_view(lines).substr(at, end - at));
    at = end;
  }
  // Without its line end a line sorts before every longer line it begins.
  auto without_end = [](std::string_view line) {
    // With line ends compared, "A\tB" would come before "A", because a tab (9) is below the line
    // feed (10).
    return line.ends_with('\n') ? line.substr(0, line.size() - 1) : line;
  };
  std::sort(views.begin(), views.end(),
            [&](std::string_view a, std::string_view b) {
              return without_end(a) < without_end(b);
            });
  std::string sorted;
  sorted.reserve(lines.size());
  for (std::string_view line : views) sorted.append(line);
  return sorted;
}

std::string ListingBytes(const std::string& catalog) {
  const std::string header =
      "    NAME     ##               DESCRIPTION               VER \r\n";
  std::string out = header;
  size_t count = catalog.size() / kLength;
  out.reserve(count * 70);
  for (size_t i = 0; i < count; ++i) {
    std::string_view record = Record(catalog, i);
    out.append(record.substr(0, 12));
    auto disk = static_cast<int16_t>(static_cast<uint8_t>(record[12]) |
                                     static_cast<uint8_t>(record[13]) << 8);
    out += disk < 0 ? '-' : ' ';
    // The minus acts on an int, so -32768 gives 32768 without overflow.
    out += std::to_string(disk < 0 ? -disk : disk);
    out += ' ';
    out.append(record.substr(14, 45));
    out += "\r\n";
    // After every 54th record come a form feed and a new header, even when no record follows.
    if ((i + 1) % 54 == 0) out += "\f\r\n" + header;
  }
  out += "\x14\r\n";
  return out;
}

}  // namespace vorplex::bench
