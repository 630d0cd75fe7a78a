#include "shell/printer_channel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vorplex {

void PrinterChannel::WriteNow(std::string_view bytes) {
  if (bytes.empty()) return;
  room_ = {};
  traps_.Attempt([&] {
    if (!open_) {
      port_.Open();
      open_ = true;
    }
    port_.Write(std::span<const uint8_t>(
        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  });
}

namespace {

// The end of the run of printable bytes (32 and above) that starts at
// `from`: the first byte below 32, or the end of `bytes`. (A form taking
// sixteen bytes at a time by SSE2 measured slower on print statements.)
size_t PrintableRunEnd(std::string_view bytes, size_t from) {
  const char* data = bytes.data();
  // Eight bytes at a time while none of them is below 32.
  constexpr uint64_t kOnes = 0x0101010101010101u;
  for (; from + 8 <= bytes.size(); from += 8) {
    uint64_t eight;
    std::memcpy(&eight, data + from, 8);
    if (((eight - 32 * kOnes) & ~eight & 128 * kOnes) != 0) break;
  }
  while (from < bytes.size() && static_cast<uint8_t>(data[from]) >= 32) {
    ++from;
  }
  return from;
}

}  // namespace

namespace {

int PrintableCountPlain(std::string_view bytes) {
  int printable = 0;
  for (const char byte : bytes) {
    const auto code = static_cast<uint8_t>(byte);
    if (code == 13 || code == 8) return -1;
    if (code >= 32) ++printable;
  }
  return printable;
}

#ifdef __SSE2__
// Sixteen bytes at a time; shorter texts by the plain count.
int PrintableCountSse2(std::string_view bytes) {
  const char* data = bytes.data();
  const size_t size = bytes.size();
  if (size < 16) return PrintableCountPlain(bytes);
  // Sixteen 0 bytes, then sixteen 255: from `16 - n` on, a mask that keeps
  // all but the first n bytes.
  static constexpr uint8_t kKeepAfter[32] = {
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   255, 255, 255, 255, 255, 255,
      255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  // A lane's count of control bytes is one byte wide: it is added to the
  // total before it can pass 255.
  constexpr size_t kMostPerLane = 255;
  const __m128i below = _mm_set1_epi8(31);
  const __m128i return_code = _mm_set1_epi8(13);
  const __m128i back_code = _mm_set1_epi8(8);
  __m128i controls = _mm_setzero_si128();
  __m128i backs = _mm_setzero_si128();
  size_t counted = 0;
  const auto add_lanes = [&] {
    const __m128i sums = _mm_sad_epu8(controls, _mm_setzero_si128());
    counted += static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
               static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    controls = _mm_setzero_si128();
  };
  // The sixteen bytes that end the text overlap those before; the mask
  // keeps only the bytes not yet seen.
  size_t in_lanes = 0;
  for (size_t from = 0; from < size; from += 16) {
    const size_t at = std::min(from, size - 16);
    const __m128i keep = _mm_loadu_si128(
        reinterpret_cast<const __m128i*>(kKeepAfter + 16 - (from - at)));
    const __m128i sixteen =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    controls = _mm_sub_epi8(
        controls,
        _mm_and_si128(keep,
                      _mm_cmpeq_epi8(_mm_min_epu8(sixteen, below), sixteen)));
    backs = _mm_or_si128(
        backs,
        _mm_and_si128(keep, _mm_or_si128(_mm_cmpeq_epi8(sixteen, return_code),
                                         _mm_cmpeq_epi8(sixteen, back_code))));
    if (++in_lanes == kMostPerLane) {
      add_lanes();
      in_lanes = 0;
    }
  }
  if (_mm_movemask_epi8(backs) != 0) return -1;
  add_lanes();
  return static_cast<int>(size - counted);
}
#endif

}  // namespace

int PrintableCount(std::string_view bytes, VectorPath path) {
#ifdef __SSE2__
  if (path != VectorPath::kPlain) return PrintableCountSse2(bytes);
#endif
  return PrintableCountPlain(bytes);
}

void PrinterChannel::Send(std::string_view bytes) {
  const bool fits = bytes.size() < static_cast<size_t>(80 - head_column_);
  SendCounted(bytes, fits ? PrintableCount(bytes) : -1);
}

void PrinterChannel::SendCounted(std::string_view bytes, int printable) {
  // Bytes too few to reach the 80th column, none of them moving the head
  // back, need no line end: the head moves by the printable ones.
  if (printable >= 0 && bytes.size() < static_cast<size_t>(80 - head_column_)) {
    head_column_ += printable;
    Write(bytes);
    return;
  }
  size_t start = 0;
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t run_end = PrintableRunEnd(bytes, at);
    const auto run = static_cast<int>(run_end - at);
    if (head_column_ + run < 80) {
      head_column_ += run;
      at = run_end;
    } else {
      // The 80th printable character is followed at once by CR LF.
      at += static_cast<size_t>(80 - head_column_);
      Write(bytes.substr(start, at - start));
      Write("\r\n");
      head_column_ = 0;
      start = at;
      continue;
    }
    if (at == bytes.size()) break;
    const auto code = static_cast<uint8_t>(bytes[at++]);
    if (code == 13) {
      head_column_ = 0;
    } else if (code == 8 && head_column_ > 0) {
      --head_column_;
    }
  }
  Write(bytes.substr(start));
}

void PrinterChannel::Gather(std::string_view bytes) {
  if (pending_.empty() && lent_ == 0 && room_.empty() && open_) {
    room_ = port_.LendRoom();
    if (bytes.size() <= room_.size()) {
      std::memcpy(room_.data(), bytes.data(), bytes.size());
      lent_ = bytes.size();
      return;
    }
  }
  ReturnRoom();
  pending_.append(bytes);
}

void PrinterChannel::ReturnRoom() {
  if (lent_ > 0) {
    pending_.assign(reinterpret_cast<const char*>(room_.data()), lent_);
    lent_ = 0;
  }
  room_ = {};
}

void PrinterChannel::Release() {
  if (held_ == 0 || --held_ > 0) return;
  if (lent_ > 0) {
    port_.Commit(lent_);
    room_ = room_.subspan(lent_);
    lent_ = 0;
    return;
  }
  struct Emptied {
    std::string& bytes;
    ~Emptied() { bytes.clear(); }
  } emptied{pending_};
  WriteNow(pending_);
}

void PrinterChannel::Abandon() {
  if (held_ == 0 || --held_ > 0) return;
  pending_.clear();
  lent_ = 0;
}

void PrinterChannel::Flush() {
  if (!open_) return;
  ReturnRoom();
  traps_.Attempt([&] { port_.Flush(); });
}

void PrinterChannel::Close() {
  if (!open_) return;
  ReturnRoom();
  open_ = false;
  traps_.Attempt([&] { port_.Close(); });
}

}  // namespace vorplex
