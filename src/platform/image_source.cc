#include "platform/image_source.h"

#include <algorithm>

#include "platform/numbered_error.h"

namespace vorplex {

void MemoryImageSource::Read(uint64_t offset, std::span<uint8_t> out) {
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset) {
    RaiseError(57);
  }
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(),
              out.begin());
}

}  // namespace vorplex
