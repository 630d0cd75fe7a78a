/*
 * Gives each name of a listing a distinct 8.3 name in two passes. The first upper-cases the names
 * and reserves those already valid; the second hands out names in order, making numbered aliases
 * with StemOf and Alias for the rest. Each result is entered in `given`, which keeps them all
 * different.
 */
#include "platform/drives/short_names.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace vorplex {
namespace {

constexpr size_t kBaseLength = 8;
constexpr size_t kExtensionLength = 3;

bool IsShortNameCharacter(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

bool IsShortPart(std::string_view part, size_t longest) {
  if (part.empty() || part.size() > longest) return false;
  for (char c : part) {
    if (!IsShortNameCharacter(c)) return false;
  }
  return true;
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    // ASCII letters only; each byte of a multi-byte character stays and later becomes its own "_"
    // in AliasPart.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The characters of an upper-cased name part an alias keeps: blanks and
// full stops go, any other invalid character becomes "_".
std::string AliasPart(std::string_view part) {
  std::string kept;
  for (char c : part) {
    if (c == ' ' || c == '.') continue;
    kept += IsShortNameCharacter(c) ? c : '_';
  }
  return kept;
}

struct AliasStem {
  std::string base;       // at most six characters
  std::string extension;  // at most three characters
};

AliasStem StemOf(std::string_view upper) {
  // Leading full stops are dropped first, so that ".PROFILE" yields the base "PROFIL" and not an
  // extension.
  size_t first = upper.find_first_not_of('.');
  upper.remove_prefix(first == std::string_view::npos ? upper.size() : first);
  size_t dot = upper.rfind('.');
  std::string base = AliasPart(upper.substr(0, dot));
  std::string extension = dot == std::string_view::npos
                              ? std::string()
                              : AliasPart(upper.substr(dot + 1));
  if (base.empty()) base = "_";
  return {base.substr(0, 6), extension.substr(0, kExtensionLength)};
}

std::string Alias(const AliasStem& stem, int number) {
  std::string tail = "~" + std::to_string(number);
  // The base shrinks as the number grows: "LONGNA~9" is followed by "LONGN~10".
  size_t keep = tail.size() < kBaseLength ? kBaseLength - tail.size() : 0;
  std::string alias = stem.base.substr(0, keep) + tail;
  if (!stem.extension.empty()) alias += "." + stem.extension;
  return alias;
}

}  // namespace

bool IsShortName(std::string_view name) {
  // A second full stop lands in the extension, where it is no valid character, so "A.B.C" fails;
  // so does "A.", whose extension is empty.
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) return IsShortPart(name, kBaseLength);
  return IsShortPart(name.substr(0, dot), kBaseLength) &&
         IsShortPart(name.substr(dot + 1), kExtensionLength);
}

std::vector<std::string> ShortNames(const std::vector<std::string>& names) {
  // Names that are valid as they stand are kept for their files first, so
  // that no alias takes one of them.
  std::vector<std::string> upper;
  std::unordered_set<std::string> taken;
  upper.reserve(names.size());
  for (const std::string& name : names) {
    upper.push_back(Upper(name));
    if (IsShortName(upper.back())) taken.insert(upper.back());
  }
  std::unordered_set<std::string> given;
  std::unordered_map<std::string, int> next_number;
  std::vector<std::string> result;
  result.reserve(names.size());
  for (const std::string& name : upper) {
    // Of "a.txt" and "A.TXT" the first keeps "A.TXT"; the second fails the insert and gets
    // "A~1.TXT".
    if (IsShortName(name) && given.insert(name).second) {
      result.push_back(name);
      continue;
    }
    AliasStem stem = StemOf(name);
    int& number = next_number[stem.base + "." + stem.extension];
    std::string alias;
    // Counting per stem is not enough: "LONGNA" and "LONGNB" both shorten to "LONGN~10". `taken`
    // also covers valid names that come later in the list and are not in `given` yet.
    do {
      alias = Alias(stem, ++number);
    } while (taken.contains(alias) || !given.insert(alias).second);
    result.push_back(alias);
  }
  return result;
}

}  // namespace vorplex
