/*
 * Wraps an iconv descriptor, closed along with its owner, and converts through a fixed buffer in
 * rounds, so that after a stop the caller's view begins at the first byte not converted.
 */
#include "platform/terminal/charset_converter.h"

#include <iconv.h>

#include <cerrno>

namespace vorplex {

std::optional<CharsetConverter> CharsetConverter::Open(
    const std::string& to, const std::string& from) {
  iconv_t handle = iconv_open(to.c_str(), from.c_str());
  // iconv's value for failure.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (handle == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  return CharsetConverter(handle);
}

void CharsetConverter::Closer::operator()(void* handle) const {
  iconv_close(static_cast<iconv_t>(handle));
}

CharsetConverter::Stop CharsetConverter::Convert(std::string_view& in,
                                                 std::string& out) {
  char buffer[256];
  while (!in.empty()) {
    // iconv takes a non-const pointer but does not write through it.
    char* in_next = const_cast<char*>(in.data());
    size_t in_left = in.size();
    char* out_next = buffer;
    size_t out_left = sizeof buffer;
    size_t result = iconv(static_cast<iconv_t>(handle_.get()), &in_next,
                          &in_left, &out_next, &out_left);
    // Saved at once, since the append below may allocate and change errno.
    int error = errno;
    out.append(buffer, static_cast<size_t>(out_next - buffer));
    in.remove_prefix(in.size() - in_left);
    if (result != static_cast<size_t>(-1)) break;
    // Only the buffer was full: 600 ASCII bytes going to a one-byte set take three rounds, of 256,
    // 256 and 88.
    if (error == E2BIG) continue;
    return error == EINVAL ? Stop::kIncomplete : Stop::kInvalid;
  }
  return Stop::kDone;
}

void CharsetConverter::Reset() {
  iconv(static_cast<iconv_t>(handle_.get()), nullptr, nullptr, nullptr,
        nullptr);
}

}  // namespace vorplex
