// Atari ST diskette images of the Magic Shadow Archiver form (.MSA): a
// header, then each track of each side, run-length coded or as it stands.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vorplex {

// The raw image (tracks from 0, sides and sectors of 512 bytes one after
// the other, tracks before the first stored one as zero bytes) that the
// MSA image `msa` holds. None when `msa` is not an MSA image or does not
// decode to whole tracks: a bad header, a geometry no diskette has, a
// track cut short or coded beyond its length. Bytes after the last track
// are not looked at.
std::optional<std::vector<uint8_t>> DecodeMsaImage(
    std::span<const uint8_t> msa);

}  // namespace vorplex
