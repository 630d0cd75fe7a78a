#include "platform/base/whole_transfer.h"

#include <unistd.h>

#include <cerrno>

namespace vorplex {
namespace {

// Repeats `step(done)` (one system call moving bytes from `done` on) until
// every byte has moved, a call moves none or one fails other than by an
// interruption.
template <class Step>
Transfer Whole(size_t size, Step step) {
  Transfer transfer;
  while (transfer.done < size) {
    const ssize_t moved = step(transfer.done);
    if (moved < 0) {
      if (errno == EINTR) continue;
      transfer.error = errno;
      break;
    }
    if (moved == 0) break;
    transfer.done += static_cast<size_t>(moved);
  }
  return transfer;
}

}  // namespace

Transfer WriteWhole(int fd, std::span<const uint8_t> bytes) {
  return Whole(bytes.size(), [&](size_t done) {
    return ::write(fd, bytes.data() + done, bytes.size() - done);
  });
}

Transfer WriteWholeAt(int fd, std::span<const uint8_t> bytes, uint64_t offset) {
  return Whole(bytes.size(), [&](size_t done) {
    return ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                    static_cast<off_t>(offset + done));
  });
}

Transfer ReadWholeAt(int fd, std::span<uint8_t> out, uint64_t offset) {
  return Whole(out.size(), [&](size_t done) {
    return ::pread(fd, out.data() + done, out.size() - done,
                   static_cast<off_t>(offset + done));
  });
}

}  // namespace vorplex
