// SHA-256 digests, from the nettle library.
#pragma once

#include <nettle/sha2.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "platform/drives/disk_facts.h"

namespace vorplex {

class Sha256 {
 public:
  Sha256();
  void Update(std::span<const uint8_t> bytes);
  // The digest of all the bytes given; the hash starts afresh after it.
  Sha256Digest Finish();

 private:
  sha256_ctx context_;
};

// 64 lower-case hexadecimal digits.
std::string HexText(const Sha256Digest& digest);
std::array<char, 64> HexDigits(const Sha256Digest& digest);

}  // namespace vorplex
