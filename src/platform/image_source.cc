/*
 * Fills the whole requested span from memory or from a descriptor, or raises an error; a short
 * read is never passed off as success.
 */
#include "platform/image_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/host_errors.h"
#include "platform/numbered_error.h"

namespace vorplex {

void MemoryImageSource::Read(uint64_t offset, std::span<uint8_t> out) {
  // The offset is checked first so the subtraction cannot wrap: 20 bytes at 500 of 512 exceed the
  // 12 left.
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset) {
    RaiseError(57);
  }
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(),
              out.begin());
}

void DescriptorImageSource::Read(uint64_t offset, std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    // pread may return fewer bytes than asked, so the loop continues behind them.
    ssize_t got = pread(fd_, out.data() + done, out.size() - done,
                        static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) RaiseHostError(errno, HostOperation::kDrive);
    if (got == 0) RaiseError(57);  // the medium is shorter than it said
    done += static_cast<size_t>(got);
  }
}

}  // namespace vorplex
