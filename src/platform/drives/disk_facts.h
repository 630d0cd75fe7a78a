// What a drive's medium tells of itself and of each file on it, beyond the
// names of its root directory.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorplex {

using Sha256Digest = std::array<uint8_t, 32>;

// The content of one file, when it was asked for.
struct FileContent {
  enum class State { kNotRead, kRead, kUnreadable };
  State state = State::kNotRead;
  Sha256Digest sha256{};  // kRead only
  // kUnreadable: the sectors (numbered from the start of the medium) whose
  // bytes could not be read; empty when the file's cluster chain is broken.
  std::vector<uint64_t> unreadable_sectors;
};

// DOS attribute bits.
inline constexpr uint8_t kAttributeReadOnly = 0x01, kAttributeHidden = 0x02,
                         kAttributeSystem = 0x04, kAttributeArchive = 0x20;

struct FileFacts {
  std::string name;    // 8.3, as the root listing gives it
  std::string folder;  // "" for the root, else "GAMES/DOOM"
  // False when the file is known by its name alone: size, date, time and
  // attributes are then unknown.
  bool directory_known = true;
  uint64_t size = 0;
  uint16_t dos_date = 0;  // as a FAT directory keeps them
  uint16_t dos_time = 0;
  uint8_t attributes = 0;
  FileContent content;
};

// A file known by its name alone.
inline FileFacts FileNamed(std::string name) {
  FileFacts file;
  file.name = std::move(name);
  file.directory_known = false;
  return file;
}

// The volume as its boot sector, FAT and root directory describe it.
struct VolumeFacts {
  std::string label;  // the root's label slot, else the boot sector's
  std::optional<uint32_t> serial;
  std::string oem_name;  // blank-trimmed
  uint8_t media_byte = 0;
  std::string fat_type;  // "FAT12", "FAT16" or "FAT32"
  uint32_t bytes_per_sector = 0;
  uint32_t sectors_per_cluster = 0;
  uint32_t sectors_per_track = 0;
  uint32_t heads = 0;
  uint64_t total_sectors = 0;
  uint64_t free_bytes = 0;
};

// One medium read in full: its volume (none for a folder), every file of
// every folder (the root's first, in on-disk order), and the sectors that
// could not be read in files' data or in folders below the root.
struct DiskFacts {
  std::optional<VolumeFacts> volume;
  std::vector<FileFacts> files;
  bool contents_read = false;
  std::vector<uint64_t> unreadable_sectors;
  // Where the medium came from: "raw", "folder", "device", or the form a
  // decoder names; its path; the image's size and SHA-256 when read whole.
  std::string form;
  std::string source;
  uint64_t image_size = 0;
  std::optional<Sha256Digest> image_sha256;
};

}  // namespace vorplex
