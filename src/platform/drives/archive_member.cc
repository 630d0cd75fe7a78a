/*
 * Copies the current archive member into a file block by block, each at the offset libarchive
 * reports, until the archive signals the member's end.
 */
#include "platform/drives/archive_member.h"

#include <unistd.h>

namespace vorplex {

bool SpoolArchiveMember(archive* reader, int fd, uint64_t max_size) {
  uint64_t written = 0;
  for (;;) {
    const void* data;
    size_t size;
    la_int64_t at;
    const int status = archive_read_data_block(reader, &data, &size, &at);
    if (status == ARCHIVE_EOF) return true;
    // Sparse members come with offsets, forward only; the gaps are zeros.
    if (status != ARCHIVE_OK || at < 0 || static_cast<uint64_t>(at) < written ||
        static_cast<uint64_t>(at) > max_size ||
        size > max_size - static_cast<uint64_t>(at) ||
        pwrite(fd, data, size, static_cast<off_t>(at)) !=
            static_cast<ssize_t>(size)) {
      return false;
    }
    // The next block may start here or later: after 512 bytes, one at 256 is refused.
    written = static_cast<uint64_t>(at) + size;
  }
}

}  // namespace vorplex
