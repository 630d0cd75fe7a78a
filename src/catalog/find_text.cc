/*
 * Finds a text in a block of bytes by testing 64 or 16 starting places at once and comparing in
 * full only where the first and last byte both match. FindText picks the path; each vector loop
 * moves forward through the bytes, so its first full match is the lowest, and leaves the end, too
 * short for a whole load, to std::string_view::find.
 */
#include "catalog/find_text.h"

#include <cstdint>
#include <cstring>

#ifdef VORPLEX_HAS_WIDE_PATH
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorplex {
namespace {

// Many places are tested at once for the text's first and last byte, and
// only where both agree are the bytes between compared.
#ifdef VORPLEX_HAS_WIDE_PATH
// Sixty-four places at a time.
VORPLEX_WIDE_PATH uint64_t CandidatesWide(const char* at, size_t length,
                                          __m256i first, __m256i last) {
  uint64_t found = 0;
  for (size_t half = 0; half < 64; half += 32) {
    const __m256i starts =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + half));
    const __m256i ends = _mm256_loadu_si256(
        reinterpret_cast<const __m256i*>(at + half + length - 1));
    // Bit n of the result stands for place at + n. The mask comes back as a signed int, so it
    // passes through uint32_t first: otherwise a match at place 31 would extend its sign over the
    // bits of places 32 to 63.
    found |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(
                 _mm256_and_si256(_mm256_cmpeq_epi8(starts, first),
                                  _mm256_cmpeq_epi8(ends, last)))))
             << half;
  }
  return found;
}

// Whether any of the 128 places from `at` holds the first and last byte.
VORPLEX_WIDE_PATH bool AnyCandidateWide(const char* at, size_t length,
                                        __m256i first, __m256i last) {
  __m256i any = _mm256_setzero_si256();
  for (size_t part = 0; part < 128; part += 32) {
    const __m256i starts =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + part));
    const __m256i ends = _mm256_loadu_si256(
        reinterpret_cast<const __m256i*>(at + part + length - 1));
    any =
        _mm256_or_si256(any, _mm256_and_si256(_mm256_cmpeq_epi8(starts, first),
                                              _mm256_cmpeq_epi8(ends, last)));
  }
  return _mm256_testz_si256(any, any) == 0;
}

// Needs a text of at least two bytes, since `length - 2` would wrap below that.
VORPLEX_WIDE_PATH size_t FindTextWide(std::string_view bytes,
                                      std::string_view text, size_t from) {
  const size_t length = text.size();
  const __m256i first = _mm256_set1_epi8(text.front());
  const __m256i last = _mm256_set1_epi8(text.back());
  // The load for the last byte reaches furthest, `length - 1` bytes past the places tested: a text
  // of 5 bytes needs 68 bytes from `from` on.
  for (; from + length - 1 + 64 <= bytes.size(); from += 64) {
    const char* at = bytes.data() + from;
    // Rules out two steps with one cheap test while candidates are rare. A hit may lie in the
    // second 64 places, in which case the mask below is zero and the loop just moves on.
    if (from + length - 1 + 128 <= bytes.size() &&
        !AnyCandidateWide(at, length, first, last)) {
      from += 64;  // and 64 more by the loop
      continue;
    }
    uint64_t candidates = CandidatesWide(at, length, first, last);
    while (candidates != 0) {
      const auto offset = static_cast<size_t>(__builtin_ctzll(candidates));
      // First and last byte are known to match, so only those between are compared; for a text of
      // two bytes that is none, and the candidate is a match.
      if (std::memcmp(at + offset + 1, text.data() + 1, length - 2) == 0) {
        return from + offset;
      }
      // Clears the lowest set bit, so candidates are tried in rising order: 10100 becomes 10000.
      candidates &= candidates - 1;
    }
  }
  // Every start before `from` is ruled out by now, so the plain search covers just the rest.
  return bytes.find(text, from);
}

#endif

#ifdef __SSE2__
// Sixteen places at a time.
size_t FindTextSse2(std::string_view bytes, std::string_view text,
                    size_t from) {
  const size_t length = text.size();
  const __m128i first = _mm_set1_epi8(text.front());
  const __m128i last = _mm_set1_epi8(text.back());
  for (; from + length - 1 + 16 <= bytes.size(); from += 16) {
    const char* at = bytes.data() + from;
    const __m128i starts =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i ends =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + length - 1));
    auto candidates = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
        _mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
    while (candidates != 0) {
      const auto offset = static_cast<size_t>(__builtin_ctz(candidates));
      if (std::memcmp(at + offset + 1, text.data() + 1, length - 2) == 0) {
        return from + offset;
      }
      candidates &= candidates - 1;
    }
  }
  return bytes.find(text, from);
}
#endif

}  // namespace

size_t FindText(std::string_view bytes, std::string_view text, size_t from,
                VectorPath path) {
  // The vector paths take a first and a last byte and compare `length - 2` between them, so empty
  // and one-byte texts stay here.
  if (text.size() < 2) return bytes.find(text, from);
#ifdef VORPLEX_HAS_WIDE_PATH
  if (path == VectorPath::kWide) return FindTextWide(bytes, text, from);
#endif
#ifdef __SSE2__
  // Also takes kWide where the build has no wide path.
  if (path != VectorPath::kPlain) return FindTextSse2(bytes, text, from);
#endif
  return bytes.find(text, from);
}

}  // namespace vorplex
