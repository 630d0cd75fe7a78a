// Small text rules shared by every screen.
#pragma once

#include <string>
#include <string_view>

namespace vorplex {

// Only the letters a to z become A to Z.
inline std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace vorplex
