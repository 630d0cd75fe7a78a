// Readable and stable names for the cases of parameterised tests, built from
// a case's own text (never from its bytes, which hold pointers).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vorplex::testing {

// `text` as a test name: letters, digits and "_" stay, a blank, a dot or a
// minus becomes "_", any other byte "x" and its two hex digits; empty is
// "Empty".
inline std::string ParamName(std::string_view text) {
  if (text.empty()) return "Empty";
  std::string name;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= 'a' && byte <= 'z') || byte == '_') {
      name.push_back(c);
    } else if (byte == ' ' || byte == '.' || byte == '-') {
      name.push_back('_');
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "x%02X", byte);
      name += hex;
    }
  }
  return name;
}

}  // namespace vorplex::testing
