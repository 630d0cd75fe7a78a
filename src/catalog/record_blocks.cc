#include "catalog/record_blocks.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/processor_features.h"

namespace vorplex {
namespace {

// The first place at or after `from` where `bytes` hold `text`, as
// std::string_view::find gives it. Many places are tested at once for the
// text's first and last byte, and only where both agree are the bytes
// between compared.
#if defined(__x86_64__) && defined(__GNUC__)
// Sixty-four places at a time, on processors that have AVX2.
__attribute__((target("avx2"))) uint64_t CandidatesWide(const char* at,
                                                        size_t length,
                                                        __m256i first,
                                                        __m256i last) {
  uint64_t found = 0;
  for (size_t half = 0; half < 64; half += 32) {
    const __m256i starts =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + half));
    const __m256i ends = _mm256_loadu_si256(
        reinterpret_cast<const __m256i*>(at + half + length - 1));
    found |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(
                 _mm256_and_si256(_mm256_cmpeq_epi8(starts, first),
                                  _mm256_cmpeq_epi8(ends, last)))))
             << half;
  }
  return found;
}

__attribute__((target("avx2"))) size_t FindTextWide(std::string_view bytes,
                                                    std::string_view text,
                                                    size_t from) {
  const size_t length = text.size();
  const __m256i first = _mm256_set1_epi8(text.front());
  const __m256i last = _mm256_set1_epi8(text.back());
  for (; from + length - 1 + 64 <= bytes.size(); from += 64) {
    const char* at = bytes.data() + from;
    uint64_t candidates = CandidatesWide(at, length, first, last);
    while (candidates != 0) {
      const auto offset = static_cast<size_t>(__builtin_ctzll(candidates));
      if (std::memcmp(at + offset + 1, text.data() + 1, length - 2) == 0) {
        return from + offset;
      }
      candidates &= candidates - 1;
    }
  }
  return bytes.find(text, from);
}

#endif

size_t FindText(std::string_view bytes, std::string_view text, size_t from) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (text.size() >= 2 && HasAvx2()) return FindTextWide(bytes, text, from);
#endif
#ifdef __SSE2__
  const size_t length = text.size();
  if (length >= 2) {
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
  }
#endif
  return bytes.find(text, from);
}

}  // namespace

RecordBlocks::RecordBlocks(FileTable& files, int number, int record_length,
                           int64_t first, int64_t last)
    : files_(files),
      number_(number),
      record_length_(static_cast<size_t>(record_length)),
      next_(first),
      last_(last) {}

void RecordBlocks::Load() {
  if (next_ >= block_first_ && next_ < block_first_ + block_records_) return;
  auto per_block = static_cast<int64_t>(
      std::max<size_t>(1, kRecordBlockBytes / record_length_));
  block_first_ = next_;
  block_records_ = std::min(per_block, last_ - next_ + 1);
  block_.resize(static_cast<size_t>(block_records_) * record_length_);
  files_.ReadRecord(number_, block_first_, block_);
}

std::span<const uint8_t> RecordBlocks::Next() {
  if (next_ > last_) return {};
  Load();
  size_t at = static_cast<size_t>(next_ - block_first_) * record_length_;
  ++next_;
  return std::span<const uint8_t>(block_.data() + at, record_length_);
}

std::span<const uint8_t> RecordBlocks::NextRun(std::vector<uint8_t>& into,
                                               int64_t most) {
  if (next_ > last_) return {};
  const int64_t count = std::min(most, last_ - next_ + 1);
  into.resize(static_cast<size_t>(count) * record_length_);
  files_.ReadRecord(number_, next_, into);
  next_ += count;
  return into;
}

void RecordBlocks::SkipRecordsWithout(std::string_view text) {
  if (text.empty()) return;
  // A field lies inside its record and a record inside one block, so a
  // search of each block finds every record with a field holding the text.
  while (next_ <= last_) {
    Load();
    size_t start = static_cast<size_t>(next_ - block_first_) * record_length_;
    std::string_view bytes(reinterpret_cast<const char*>(block_.data()),
                           block_.size());
    size_t hit = FindText(bytes, text, start);
    if (hit != std::string_view::npos) {
      next_ = block_first_ + static_cast<int64_t>(hit / record_length_);
      return;
    }
    next_ = block_first_ + block_records_;
  }
}

}  // namespace vorplex
