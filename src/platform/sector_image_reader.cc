#include "platform/sector_image_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

// The library's header needs size_t declared first.
#include <libdsk.h>

#include "platform/decoding_child.h"

namespace vorplex {
namespace {

// Formats with a signature first; CFI and JV3 have none (automatic
// detection misses them), so they are tried by name after the others.
constexpr const char* kFormats[] = {"imd",  "tele", "copyqm", "dsk", "edsk",
                                    "ldbs", "qrst", "ydsk",   "cfi", "jv3"};

// Empty callbacks for the library's progress messages, which would otherwise have nowhere harmless
// to go.
void Quiet(const char*) {}
void QuietEnd() {}

bool CopySectors(DSK_PDRIVER drive, int output_fd, uint64_t max_output) {
  DSK_GEOMETRY geometry;
  if (dsk_getgeom(drive, &geometry) != DSK_ERR_OK) return false;
  const uint64_t sectors = static_cast<uint64_t>(geometry.dg_cylinders) *
                           geometry.dg_heads * geometry.dg_sectors;
  const uint64_t size = geometry.dg_secsize;
  if (sectors == 0 || size == 0 || size > 65536 ||
      sectors > max_output / size) {
    return false;
  }
  // Whole tracks go out at once rather than sector by sector.
  const uint64_t per_write = std::max<uint64_t>(1, (1 << 16) / size);
  std::vector<uint8_t> buffer(per_write * size);
  for (uint64_t n = 0; n < sectors;) {
    uint64_t count = std::min(per_write, sectors - n);
    for (uint64_t i = 0; i < count; ++i, ++n) {
      if (dsk_lread(drive, &geometry, buffer.data() + i * size, n) !=
          DSK_ERR_OK) {
        return false;
      }
    }
    if (!WriteAllTo(output_fd, buffer.data(), count * size)) return false;
  }
  return true;
}

}  // namespace

bool ReadSectorImage(int image_fd, int output_fd, uint64_t max_output) {
  dsk_reportfunc_set(Quiet, QuietEnd);
  // The drivers open their input by name.
  const std::string name = "/proc/self/fd/" + std::to_string(image_fd);
  for (const char* format : kFormats) {
    DSK_PDRIVER drive = nullptr;
    if (dsk_open(&drive, name.c_str(), format, nullptr) != DSK_ERR_OK) {
      continue;
    }
    bool copied = CopySectors(drive, output_fd, max_output);
    dsk_close(&drive);
    return copied;
  }
  return false;
}

}  // namespace vorplex
