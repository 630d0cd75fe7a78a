/*
 * Opens a disk image with libdsk by trying format names in turn, and presents it as plain bytes
 * through an ImageSource that decodes one sector at a time. UseSectorImage owns the drive handle
 * and closes it once `use` returns or throws, so the source must not be kept beyond that call.
 * CopySectors takes any ImageSource and finds the bad sectors by the NumberedError its Read
 * raises.
 */
#include "platform/drives/sector_image_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <vector>

// The library's header needs size_t declared first.
#include <libdsk.h>

#include "platform/base/numbered_error.h"
#include "platform/drives/decoded_image.h"

namespace vorplex {
namespace {

// Formats with a signature first; CFI and JV3 have none (automatic
// detection misses them), so they are tried by name after the others.
constexpr const char* kFormats[] = {"imd",  "tele", "copyqm", "dsk", "edsk",
                                    "ldbs", "qrst", "ydsk",   "cfi", "jv3"};

void Quiet(const char*) {}
void QuietEnd() {}

// The logical sectors of an open image, decoded as they are read; the
// last one read is kept.
class SectorImageSource : public ImageSource {
 public:
  SectorImageSource(DSK_PDRIVER drive, const DSK_GEOMETRY& geometry,
                    uint64_t sectors)
      : drive_(drive),
        geometry_(geometry),
        sectors_(sectors),
        sector_(geometry.dg_secsize) {}
  uint64_t Size() const override { return sectors_ * sector_.size(); }

  // Goes sector by sector: with 512-byte sectors, 1000 bytes at offset 700 are 324 from sector 1
  // (skipping 188), 512 from sector 2 and 164 from sector 3.
  void Read(uint64_t offset, std::span<uint8_t> out) override {
    // Subtracting, where offset + out.size() could wrap round, is sound because the first test has
    // ruled out an offset beyond the end.
    if (offset > Size() || out.size() > Size() - offset) RaiseError(57);
    const uint64_t size = sector_.size();
    size_t done = 0;
    while (done < out.size()) {
      const uint64_t at = offset + done;
      Load(at / size);
      const size_t skip = static_cast<size_t>(at % size);
      const size_t count = std::min(out.size() - done, sector_.size() - skip);
      std::copy_n(sector_.begin() + static_cast<std::ptrdiff_t>(skip), count,
                  out.begin() + static_cast<std::ptrdiff_t>(done));
      done += count;
    }
  }

 private:
  void Load(uint64_t sector) {
    if (sector == loaded_) return;
    // A failed read may leave `sector_` partly overwritten, so it counts as holding no sector
    // until the read has succeeded.
    loaded_ = UINT64_MAX;
    if (dsk_lread(drive_, &geometry_, sector_.data(), sector) != DSK_ERR_OK) {
      RaiseError(57);
    }
    loaded_ = sector;
  }

  // Borrowed: UseSectorImage closes it.
  DSK_PDRIVER drive_;
  DSK_GEOMETRY geometry_;
  uint64_t sectors_;
  std::vector<uint8_t> sector_;
  uint64_t loaded_ = UINT64_MAX;
};

// The forms of kFormats, in its order.
constexpr ImageLayer kFormatLayers[] = {
    ImageLayer::kImageDisk, ImageLayer::kTeleDisk, ImageLayer::kCopyQm,
    ImageLayer::kDsk,       ImageLayer::kEdsk,     ImageLayer::kLdbs,
    ImageLayer::kQrst,      ImageLayer::kYdsk,     ImageLayer::kCfi,
    ImageLayer::kJv3};
// Compares the lengths only; entries in a different order would still compile and report the wrong
// form.
static_assert(std::size(kFormatLayers) == std::size(kFormats));

// Adds `range` to `ranges`, joined to the last one where they meet.
void AddRange(std::vector<ByteRange>& ranges, ByteRange range) {
  // Needs ranges in ascending order: {1024, 512} followed by {1536, 512} becomes {1024, 1024}.
  if (!ranges.empty() &&
      ranges.back().offset + ranges.back().length == range.offset) {
    ranges.back().length += range.length;
  } else {
    ranges.push_back(range);
  }
}

}  // namespace

bool CopySectors(ImageSource& image, uint64_t sector_size,
                 const std::function<bool(std::span<const uint8_t>)>& write,
                 std::vector<ByteRange>& unreadable) {
  // A whole number of sectors, 128 for 512 bytes, and one where a sector exceeds 64 KiB.
  // `sector_size` must not be zero.
  std::vector<uint8_t> buffer(std::max<uint64_t>(1, (1 << 16) / sector_size) *
                              sector_size);
  for (uint64_t at = 0; at < image.Size();) {
    std::span<uint8_t> piece = std::span(buffer).first(static_cast<size_t>(
        std::min<uint64_t>(buffer.size(), image.Size() - at)));
    try {
      image.Read(at, piece);
    } catch (const NumberedError&) {
      // The error does not tell which sector failed, so each is read again by itself. The image's
      // size must be a multiple of `sector_size`, or the last subspan would run past the piece.
      for (uint64_t sector = 0; sector < piece.size(); sector += sector_size) {
        std::span<uint8_t> one = piece.subspan(sector, sector_size);
        try {
          image.Read(at + sector, one);
        } catch (const NumberedError&) {
          std::fill(one.begin(), one.end(), 0);
          AddRange(unreadable, {at + sector, sector_size});
        }
      }
      if (unreadable.size() > kMostUnreadableRanges) return false;
    }
    if (!write(piece)) return false;
    at += piece.size();
  }
  return true;
}

bool UseSectorImage(
    int image_fd, uint64_t max_size,
    const std::function<bool(ImageLayer format, ImageSource& image,
                             uint64_t sector_size)>& use) {
  dsk_reportfunc_set(Quiet, QuietEnd);
  // The drivers open their input by name.
  const std::string name = "/proc/self/fd/" + std::to_string(image_fd);
  // The first format that opens decides: if its geometry is then refused, the result is false and
  // no later format is tried.
  for (size_t format = 0; format < std::size(kFormats); ++format) {
    DSK_PDRIVER drive = nullptr;
    if (dsk_open(&drive, name.c_str(), kFormats[format], nullptr) !=
        DSK_ERR_OK) {
      continue;
    }
    bool used = false;
    try {
      DSK_GEOMETRY geometry;
      if (dsk_getgeom(drive, &geometry) == DSK_ERR_OK) {
        const uint64_t sectors = static_cast<uint64_t>(geometry.dg_cylinders) *
                                 geometry.dg_heads * geometry.dg_sectors;
        const uint64_t size = geometry.dg_secsize;
        // Dividing the limit avoids an overflow in sectors * size: a `max_size` of 1474560 allows
        // 2880 sectors of 512 bytes.
        if (sectors != 0 && size != 0 && size <= 65536 &&
            sectors <= max_size / size) {
          SectorImageSource image(drive, geometry, sectors);
          used = use(kFormatLayers[format], image, size);
        }
      }
    } catch (...) {
      dsk_close(&drive);
      throw;
    }
    dsk_close(&drive);
    return used;
  }
  return false;
}

}  // namespace vorplex
