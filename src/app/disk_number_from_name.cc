#include "app/disk_number_from_name.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>

namespace vorplex {
namespace {

// The extensions of the image forms and the compressed and archived
// containers the drives read, in lower case.
constexpr std::array<std::string_view, 40> kImageExtensions = {
    "img",  "ima", "vfd",  "flp",  "dsk",  "edsk", "imd",  "td0",
    "cqm",  "cfi", "ldbs", "qrst", "ydsk", "jv3",  "st",   "msa",
    "raw",  "gz",  "gzip", "bz2",  "bz",   "xz",   "lz",   "lzip",
    "lzma", "zst", "zstd", "z",    "zip",  "7z",   "tar",  "tgz",
    "taz",  "tbz", "tbz2", "txz",  "tlz",  "tzst", "cpio", "iso"};

bool IsImageExtension(std::string_view extension) {
  std::string lower(extension);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return std::find(kImageExtensions.begin(), kImageExtensions.end(), lower) !=
         kImageExtensions.end();
}

// `name` without its image and container extensions; a name that is all
// extension ("img.gz" has none before its first dot) keeps its first part.
std::string_view WithoutImageExtensions(std::string_view name) {
  for (;;) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 ||
        !IsImageExtension(name.substr(dot + 1))) {
      return name;
    }
    name = name.substr(0, dot);
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<int16_t> DiskNumberFromName(const std::string& path) {
  const std::string file_name = std::filesystem::path(path).filename().string();
  const std::string_view name = WithoutImageExtensions(file_name);
  size_t last = name.size();
  while (last > 0 && !IsDigit(name[last - 1])) --last;
  if (last == 0) return std::nullopt;
  size_t first = last;
  while (first > 0 && IsDigit(name[first - 1])) --first;
  int64_t value = 0;
  for (size_t i = first; i < last; ++i) {
    value = value * 10 + (name[i] - '0');
    if (value > INT16_MAX) return std::nullopt;
  }
  return static_cast<int16_t>(value);
}

}  // namespace vorplex
