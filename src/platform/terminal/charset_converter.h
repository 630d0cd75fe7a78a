// Text from one character set into another, by the C library's iconv.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vorplex {

class CharsetConverter {
 public:
  // Empty when the C library cannot convert from `from` to `to` (names as
  // nl_langinfo(CODESET) gives them).
  static std::optional<CharsetConverter> Open(const std::string& to,
                                              const std::string& from);

  enum class Stop {
    kDone,        // all of the input is converted
    kIncomplete,  // the input ends inside a character
    kInvalid,     // the input starts with a sequence that is no character
                  // of the source set or has no form in the target set
  };
  // Converts from the front of `in`, appending to `out` and removing from
  // `in` what it has converted, until it stops.
  Stop Convert(std::string_view& in, std::string& out);
  // Back to the initial shift state, for text that starts afresh.
  void Reset();

 private:
  struct Closer {
    void operator()(void* handle) const;
  };
  explicit CharsetConverter(void* handle) : handle_(handle) {}

  std::unique_ptr<void, Closer> handle_;
};

}  // namespace vorplex
