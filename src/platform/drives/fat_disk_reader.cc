// The facts of a FAT volume and of every file on it.
#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>

#include "platform/base/numbered_error.h"
#include "platform/drives/fat_directory.h"
#include "platform/drives/fat_reader.h"
#include "platform/drives/fat_volume.h"
#include "platform/drives/sha256.h"

namespace vorplex {
namespace {

// DOS keeps paths to 64 characters, so no real folder lies deeper.
constexpr int kMaxFolderDepth = 32;
constexpr size_t kBootSectorSize = 512;

uint32_t Le32(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16) |
         static_cast<uint32_t>(b[at + 3]) << 24;
}

// A text field of the boot sector, trailing blanks and NULs cut, control
// bytes shown as "?".
std::string BootText(std::span<const uint8_t> field) {
  std::string text(field.begin(), field.end());
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
    text.pop_back();
  }
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  }
  return text;
}

const char* FatTypeName(FatType type) {
  switch (type) {
    case FatType::kFat12:
      return "FAT12";
    case FatType::kFat16:
      return "FAT16";
    case FatType::kFat32:
      return "FAT32";
  }
  return "";
}

class DiskWalk {
 public:
  DiskWalk(FatVolume& volume, bool contents)
      : volume_(volume),
        table_(volume),
        contents_(contents),
        folder_clusters_(volume.layout().cluster_count + size_t{2}),
        data_clusters_(contents ? folder_clusters_.size() : 0) {}

  DiskFacts Read() && {
    facts_.contents_read = contents_;
    facts_.volume = ReadVolume();
    std::vector<DirectorySlot> folders;
    std::string label;
    ReadRootSlots(volume_, table_, [&](const DirectorySlot& slot) {
      if (slot.kind == DirectorySlot::Kind::kLabel && label.empty()) {
        label = slot.name;
      }
      Take(slot, "", folders);
      return true;
    });
    if (!label.empty()) facts_.volume->label = label;
    WalkFolders(folders, "", 1);
    facts_.volume->free_bytes = table_.FreeClusters() * volume_.ClusterBytes();
    std::vector<uint64_t>& unreadable = facts_.unreadable_sectors;
    std::sort(unreadable.begin(), unreadable.end());
    unreadable.erase(std::unique(unreadable.begin(), unreadable.end()),
                     unreadable.end());
    return std::move(facts_);
  }

 private:
  VolumeFacts ReadVolume() {
    const FatLayout& layout = volume_.layout();
    VolumeFacts volume;
    volume.media_byte = layout.media_byte;
    volume.fat_type = FatTypeName(layout.type);
    volume.bytes_per_sector = layout.bytes_per_sector;
    volume.sectors_per_cluster = layout.sectors_per_cluster;
    volume.sectors_per_track = layout.sectors_per_track;
    volume.heads = layout.heads;
    volume.total_sectors = layout.total_sectors;
    if (!layout.has_parameter_block) return volume;
    std::array<uint8_t, kBootSectorSize> boot;
    volume_.ReadMetadata(0, boot);
    volume.oem_name = BootText(std::span(boot).subspan(3, 8));
    // The extended parameter block, where its signature says there is one.
    size_t extended = layout.type == FatType::kFat32 ? 64 : 36;
    if (boot[extended + 2] == 0x29) {
      volume.serial = Le32(boot, extended + 3);
      std::string label = BootText(std::span(boot).subspan(extended + 7, 11));
      if (label != "NO NAME") volume.label = label;
    }
    return volume;
  }

  // Keeps a file of `folder`, or the slot of a folder below it.
  void Take(const DirectorySlot& slot, const std::string& folder,
            std::vector<DirectorySlot>& folders) {
    // "." and ".." name folders already read, so they are passed over.
    if (slot.kind == DirectorySlot::Kind::kFolder) {
      folders.push_back(slot);
      return;
    }
    if (slot.kind != DirectorySlot::Kind::kFile) return;
    if (!names_in_folder_.insert(slot.name).second) return;
    FileFacts file;
    file.name = slot.name;
    file.folder = folder;
    file.size = slot.size;
    file.dos_date = slot.date;
    file.dos_time = slot.time;
    file.attributes = slot.attributes;
    if (contents_) file.content = ReadContent(slot);
    facts_.files.push_back(std::move(file));
  }

  void WalkFolders(const std::vector<DirectorySlot>& folders,
                   const std::string& parent, int depth) {
    if (depth > kMaxFolderDepth) return;
    for (const DirectorySlot& folder : folders) {
      // A cluster of folders is read once, so no loop of folders is
      // followed and no chain is walked twice.
      if (!volume_.IsDataCluster(folder.first_cluster) ||
          folder_clusters_[folder.first_cluster]) {
        continue;
      }
      std::string path =
          parent.empty() ? folder.name : parent + "/" + folder.name;
      std::vector<DirectorySlot> inner;
      names_in_folder_.clear();
      ReadFolderSlots(
          volume_, table_, folder.first_cluster, folder_clusters_,
          [&](const DirectorySlot& slot) {
            Take(slot, path, inner);
            return true;
          },
          [&](uint64_t sector) {
            facts_.unreadable_sectors.push_back(sector);
          });
      WalkFolders(inner, path, depth + 1);
    }
  }

  // The file's data, cluster by cluster for as many bytes as its size.
  FileContent ReadContent(const DirectorySlot& slot) {
    const uint64_t sector_size = volume_.layout().bytes_per_sector;
    FileContent content;
    Sha256 hash;
    std::vector<uint8_t> sector(sector_size);
    bool broken = false;
    uint64_t remaining = slot.size;
    for (uint32_t cluster = slot.first_cluster; remaining > 0;
         cluster = table_.Entry(cluster)) {
      // A cluster already read (a loop, or a chain crossing another file's)
      // is damage: so no chain is walked twice, whatever the image holds.
      if (!volume_.IsDataCluster(cluster) || data_clusters_[cluster]) {
        broken = true;
        break;
      }
      data_clusters_[cluster] = true;
      uint64_t start = volume_.ClusterOffset(cluster);
      for (uint64_t at = 0; at < volume_.ClusterBytes() && remaining > 0;
           at += sector_size) {
        uint64_t piece = std::min(remaining, sector_size);
        if (volume_.ReadData(start + at, sector)) {
          hash.Update(std::span(sector).first(piece));
        } else {
          content.unreadable_sectors.push_back((start + at) / sector_size);
        }
        remaining -= piece;
      }
    }
    facts_.unreadable_sectors.insert(facts_.unreadable_sectors.end(),
                                     content.unreadable_sectors.begin(),
                                     content.unreadable_sectors.end());
    if (broken || !content.unreadable_sectors.empty()) {
      content.state = FileContent::State::kUnreadable;
    } else {
      content.state = FileContent::State::kRead;
      content.sha256 = hash.Finish();
    }
    return content;
  }

  FatVolume& volume_;
  FatTable table_;
  bool contents_;
  DiskFacts facts_;
  std::unordered_set<std::string> names_in_folder_;
  // The data clusters read, of folders and of files' contents.
  std::vector<bool> folder_clusters_;
  std::vector<bool> data_clusters_;
};

}  // namespace

DiskFacts ReadFatDisk(ImageSource& image, bool contents) {
  FatVolume volume(image);
  // The whole FAT is read for the free space: one that the image does not
  // hold ends the listing before anything is sized by its clusters.
  const FatLayout& layout = volume.layout();
  if (layout.fat_offset > image.Size() ||
      layout.fat_bytes > image.Size() - layout.fat_offset) {
    RaiseError(57);
  }
  return DiskWalk(volume, contents).Read();
}

}  // namespace vorplex
