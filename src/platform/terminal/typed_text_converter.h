// The bytes typed on a terminal whose character set is not UTF-8, turned
// into UTF-8, the form the key decoder reads.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/charset_converter.h"

namespace vorplex {

class TypedTextConverter {
 public:
  // `codeset` as nl_langinfo(CODESET) names it; a set the C library does
  // not know is read as ASCII.
  explicit TypedTextConverter(const std::string& codeset)
      : converter_(CharsetConverter::Open("UTF-8", codeset)) {}

  // The UTF-8 form of `bytes`. The start of a character that only the next
  // read completes is held for it; bytes that form no character of the set
  // are dropped.
  std::string Convert(std::string_view bytes);

 private:
  std::optional<CharsetConverter> converter_;
  std::string held_;
};

}  // namespace vorplex
