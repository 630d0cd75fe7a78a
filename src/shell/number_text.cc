// TEMPORARY integer-only number text; the full rules replace this file.
#include "shell/number_text.h"

#include <cstdio>

namespace vorplex {

std::string NumberText(const Number& number) {
  if (number.is_single()) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(number.single()));
    return (number.single() < 0 ? "" : " ") + std::string(text);
  }
  int32_t value = number.integer();
  return (value < 0 ? "" : " ") + std::to_string(value);
}

}  // namespace vorplex
