// The slots of a FAT directory, and the reading of a directory slot by
// slot.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/drives/fat_volume.h"

namespace vorplex {

struct DirectorySlot {
  enum class Kind {
    kEnd,     // the end marker: no slot after it is in use
    kUnused,  // deleted, a long-name piece, or too damaged to name anything
    kLabel,
    kFolder,
    kFile
  };
  Kind kind = Kind::kUnused;
  std::string name;  // "BASE.EXT" (a label: its 11 bytes, blank-trimmed)
  uint8_t attributes = 0;
  uint32_t first_cluster = 0;
  uint32_t size = 0;
  uint16_t date = 0;
  uint16_t time = 0;
};

// The slot of 32 bytes `bytes`; the high half of the first cluster counts
// on FAT32 only.
DirectorySlot ParseDirectorySlot(std::span<const uint8_t> bytes, FatType type);

// Gives each slot of the root directory to `take` until it returns false
// or the end marker is reached. Raises 57 when a sector of it cannot be
// read or holds the filler, or when its cluster chain (FAT32) leaves the
// volume; a chain that comes back to a cluster already read ends there.
void ReadRootSlots(FatVolume& volume, FatTable& table,
                   const std::function<bool(const DirectorySlot&)>& take);

// The same for the folder whose chain starts at `first_cluster`, which is
// not the root: a sector that cannot be read is given to `unreadable` (its
// number) and skipped; a broken chain ends the folder, and so does a
// cluster marked in `read` (clusters of folders read before), where each
// cluster it reads is marked.
void ReadFolderSlots(FatVolume& volume, FatTable& table, uint32_t first_cluster,
                     std::vector<bool>& read,
                     const std::function<bool(const DirectorySlot&)>& take,
                     const std::function<void(uint64_t)>& unreadable);

}  // namespace vorplex
