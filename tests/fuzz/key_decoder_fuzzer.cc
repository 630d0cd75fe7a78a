// Any byte stream from the terminal: decoding never fails, and the keys are
// the same whether the bytes come in one read, byte by byte or split at
// arbitrary points.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace {

using vorplex::KeyDecoder;
using vorplex::KeyPress;
using vorplex::KeySequence;
using vorplex::PcKey;

// Terminal strings that overlap the common ones: a prefix of a longer
// sequence, a two-byte one, and an override of a common one.
const std::vector<KeySequence>& OddTerminalKeys() {
  static const std::vector<KeySequence> keys = {
      {"\x1b[1", PcKey{0, 71}},
      {"\x1b"
       "a",
       PcKey{0, 30}},
      {"\x1b[A", PcKey{0, 80}},
      {"x", PcKey{0, 59}},  // not an escape sequence: ignored
  };
  return keys;
}

// A decoder for each set of terminal keys, built once: a pause leaves a
// decoder as it was new, so one serves every run.
KeyDecoder& DecoderFor(bool odd_terminal) {
  static KeyDecoder plain;
  static KeyDecoder odd(OddTerminalKeys());
  return odd_terminal ? odd : plain;
}

std::vector<KeyPress> Decode(KeyDecoder& decoder, std::string_view stream,
                             uint8_t split_seed, bool byte_by_byte) {
  std::vector<KeyPress> keys;
  uint32_t state = split_seed;
  for (size_t at = 0; at < stream.size();) {
    size_t piece = 1;
    if (!byte_by_byte) {
      state = state * 1103515245u + 12345u;
      piece = 1 + (state >> 16) % 9;
    }
    piece = piece < stream.size() - at ? piece : stream.size() - at;
    decoder.Feed(stream.substr(at, piece), keys);
    at += piece;
  }
  decoder.Pause(keys);
  if (decoder.waiting()) std::abort();  // a pause leaves nothing held
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  KeyDecoder& decoder = DecoderFor((data[0] & 1) != 0);
  std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);

  std::vector<KeyPress> whole;
  decoder.Feed(stream, whole);
  decoder.Pause(whole);
  if (decoder.waiting()) std::abort();
  if (whole.size() > stream.size()) std::abort();
  if (Decode(decoder, stream, 0, true) != whole) std::abort();
  if (Decode(decoder, stream, data[0], false) != whole) std::abort();
  return 0;
}
