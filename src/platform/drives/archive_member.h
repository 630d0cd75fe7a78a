// The member of an archive or compressed stream that is being read, taken
// out whole.
#pragma once

#include <archive.h>

#include <cstdint>

namespace vorplex {

// Writes the data of the current member of `reader` to the empty file `fd`,
// the gaps of a sparse member as zeros; false when it cannot be decoded to
// its end or is larger than `max_size`.
bool SpoolArchiveMember(archive* reader, int fd, uint64_t max_size);

}  // namespace vorplex
