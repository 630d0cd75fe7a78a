/*
 * Reads from memory or from a descriptor, which either fill the whole of `out` or raise an error.
 */
#include "platform/drives/image_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/base/host_errors.h"
#include "platform/base/numbered_error.h"
#include "platform/base/whole_transfer.h"

namespace vorplex {

void MemoryImageSource::Read(uint64_t offset, std::span<uint8_t> out) {
  // Subtracting cannot wrap as `offset + out.size()` could: of 512 bytes, at offset 500, a read of
  // 12 passes and one of 13 raises 57.
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset) {
    RaiseError(57);
  }
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(),
              out.begin());
}

void DescriptorImageSource::Read(uint64_t offset, std::span<uint8_t> out) {
  const Transfer read = ReadWholeAt(fd_, out, offset);
  if (read.error != 0) RaiseHostError(read.error, HostOperation::kDrive);
  if (read.done < out.size()) RaiseError(57);  // shorter than it said
}

}  // namespace vorplex
