// Any bytes as an MSA image: either refused, or decoded to the size its
// header gives; nothing is read outside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/drives/msa_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto image = vorplex::DecodeMsaImage(std::span<const uint8_t>(data, size));
  if (!image) return 0;
  const size_t sectors = static_cast<size_t>(data[2] << 8 | data[3]);
  const size_t sides = static_cast<size_t>(data[5]) + 1;
  const size_t tracks = static_cast<size_t>(data[8] << 8 | data[9]) + 1;
  if (image->size() != tracks * sides * sectors * 512) std::abort();
  return 0;
}
