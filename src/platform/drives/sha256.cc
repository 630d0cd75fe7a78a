/*
 * Feeds bytes to nettle's SHA-256 piece by piece and writes the finished digest as hexadecimal
 * text.
 */
#include "platform/drives/sha256.h"

namespace vorplex {

Sha256::Sha256() { sha256_init(&context_); }

void Sha256::Update(std::span<const uint8_t> bytes) {
  sha256_update(&context_, bytes.size(), bytes.data());
}

Sha256Digest Sha256::Finish() {
  Sha256Digest digest;
  sha256_digest(&context_, digest.size(), digest.data());
  return digest;
}

std::array<char, 64> HexDigits(const Sha256Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::array<char, 64> digits;
  for (size_t at = 0; at < digest.size(); ++at) {
    // The high half of a byte comes first: 0xa5 gives 'a' and then '5'.
    digits[2 * at] = kDigits[digest[at] >> 4];
    digits[2 * at + 1] = kDigits[digest[at] & 15];
  }
  return digits;
}

std::string HexText(const Sha256Digest& digest) {
  const std::array<char, 64> digits = HexDigits(digest);
  // The array has no terminating zero, so its length must be passed.
  return std::string(digits.data(), digits.size());
}

}  // namespace vorplex
