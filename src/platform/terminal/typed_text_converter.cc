/*
 * Turns typed bytes into UTF-8, carrying an unfinished character over to the next call in held_.
 */
#include "platform/terminal/typed_text_converter.h"

namespace vorplex {

std::string TypedTextConverter::Convert(std::string_view bytes) {
  std::string utf8;
  if (!converter_) {
    for (char byte : bytes) {
      if (static_cast<uint8_t>(byte) < 0x80) utf8.push_back(byte);
    }
    return utf8;
  }
  held_.append(bytes);
  std::string_view rest = held_;
  // Each invalid stop drops one byte and resets the converter, so the loop ends.
  while (converter_->Convert(rest, utf8) == CharsetConverter::Stop::kInvalid) {
    rest.remove_prefix(1);
    converter_->Reset();
  }
  held_.erase(0, held_.size() - rest.size());
  return utf8;
}

}  // namespace vorplex
