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

std::string HexText(const Sha256Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (uint8_t byte : digest) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
  }
  return text;
}

}  // namespace vorplex
