#include "platform/drives/msa_image.h"

#include <algorithm>

namespace vorplex {
namespace {

constexpr uint32_t kMagic = 0x0E0F;
constexpr size_t kSectorSize = 512;
// Beyond what any Atari ST drive or format writes: extended-density
// diskettes have 36 sectors, the longest formats 86 tracks.
constexpr uint32_t kMostSectorsPerTrack = 64;
constexpr uint32_t kMostTracks = 90;
// The mark of a run: the mark, the byte, and the run's length.
constexpr uint8_t kRunMark = 0xE5;

// Reads big-endian 16-bit words from the front of the bytes left.
class WordReader {
 public:
  explicit WordReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool Word(uint32_t& word) {
    if (bytes_.size() < 2) return false;
    word = static_cast<uint32_t>(bytes_[0] << 8 | bytes_[1]);
    bytes_ = bytes_.subspan(2);
    return true;
  }
  bool Bytes(size_t count, std::span<const uint8_t>& out) {
    if (bytes_.size() < count) return false;
    out = bytes_.first(count);
    bytes_ = bytes_.subspan(count);
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
};

// Decodes one run-length coded track of `coded` into `track`, which it
// must fill exactly.
bool DecodeTrack(std::span<const uint8_t> coded, std::span<uint8_t> track) {
  size_t out = 0;
  for (size_t in = 0; in < coded.size();) {
    if (coded[in] != kRunMark) {
      if (out == track.size()) return false;
      track[out++] = coded[in++];
      continue;
    }
    if (coded.size() - in < 4) return false;
    const uint8_t value = coded[in + 1];
    const size_t length =
        static_cast<size_t>(coded[in + 2] << 8 | coded[in + 3]);
    if (length > track.size() - out) return false;
    std::fill_n(track.begin() + static_cast<std::ptrdiff_t>(out), length,
                value);
    out += length;
    in += 4;
  }
  return out == track.size();
}

}  // namespace

std::optional<std::vector<uint8_t>> DecodeMsaImage(
    std::span<const uint8_t> msa) {
  WordReader reader(msa);
  uint32_t magic = 0, sectors = 0, last_side = 0, first_track = 0,
           last_track = 0;
  if (!reader.Word(magic) || !reader.Word(sectors) || !reader.Word(last_side) ||
      !reader.Word(first_track) || !reader.Word(last_track)) {
    return std::nullopt;
  }
  if (magic != kMagic || sectors == 0 || sectors > kMostSectorsPerTrack ||
      last_side > 1 || first_track > last_track || last_track >= kMostTracks) {
    return std::nullopt;
  }
  const size_t track_bytes = sectors * kSectorSize;
  const size_t sides = last_side + 1;
  std::vector<uint8_t> image((last_track + 1) * sides * track_bytes);
  for (uint32_t track = first_track; track <= last_track; ++track) {
    for (size_t side = 0; side < sides; ++side) {
      uint32_t length = 0;
      std::span<const uint8_t> coded;
      if (!reader.Word(length) || !reader.Bytes(length, coded)) {
        return std::nullopt;
      }
      std::span<uint8_t> out(
          image.data() + (track * sides + side) * track_bytes, track_bytes);
      if (length == track_bytes) {
        std::copy(coded.begin(), coded.end(), out.begin());
      } else if (!DecodeTrack(coded, out)) {
        return std::nullopt;
      }
    }
  }
  return image;
}

}  // namespace vorplex
