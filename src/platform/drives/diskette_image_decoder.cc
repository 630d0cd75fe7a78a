#include "platform/drives/diskette_image_decoder.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/base/numbered_error.h"
#include "platform/base/whole_transfer.h"
#include "platform/drives/archive_member.h"
#include "platform/drives/child_sandbox.h"
#include "platform/drives/decoded_image.h"
#include "platform/drives/decoding_child.h"
#include "platform/drives/fat_reader.h"
#include "platform/drives/gzip_layer.h"
#include "platform/drives/image_source.h"
#include "platform/drives/msa_image.h"
#include "platform/drives/sector_image_reader.h"

namespace vorplex {
namespace {

enum class Found { kNotAnArchive, kFailed, kImage, kImageInCompressedArchive };

bool Empty(int fd) {
  return ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0;
}

uint64_t SizeOf(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

// True when `image` holds a FAT volume, of a geometry the reader takes or
// not.
bool IsFatVolume(ImageSource& image) {
  try {
    ReadFatRootDirectory(image);
  } catch (const NumberedError& error) {
    return error.number() != 57;
  }
  return true;
}

bool IsFatVolume(int fd) {
  DescriptorImageSource image(fd, SizeOf(fd));
  return IsFatVolume(image);
}

// Sends `layers` and the whole image in the open file `image_fd`.
bool SendImage(int output_fd, std::span<const ImageLayer> layers,
               int image_fd) {
  return WriteDecodedImage(output_fd, layers, image_fd, SizeOf(image_fd));
}

// Sends the Atari ST MSA image in `input_fd`, decoded, with `layers` and
// its own form after them; false when it is not one, or not of a FAT
// volume. Known by its content.
bool SendMsaImage(int input_fd, std::vector<ImageLayer> layers, int output_fd) {
  const uint64_t size = SizeOf(input_fd);
  if (size < 2 || size > kLargestDecodedImage) return false;
  std::vector<uint8_t> msa(size);
  if (ReadWholeAt(input_fd, msa, 0).done != size) return false;
  const std::optional<std::vector<uint8_t>> raw = DecodeMsaImage(msa);
  if (!raw || raw->size() > kLargestDecodedImage) return false;
  std::vector<uint8_t>().swap(msa);
  MemoryImageSource image(*raw);
  if (!IsFatVolume(image)) return false;
  layers.push_back(ImageLayer::kMsa);
  return WriteDecodedImage(output_fd, layers, *raw);
}

// Sends the MSA or sector image in `input_fd`, decoded as it goes out,
// with `layers` and its own form after them; false when it is not one, or
// not of a FAT volume.
bool SendSectorImage(int input_fd, std::vector<ImageLayer> layers,
                     int output_fd) {
  if (SendMsaImage(input_fd, layers, output_fd)) return true;
  return UseSectorImage(
      input_fd, kLargestDecodedImage,
      [&](ImageLayer format, ImageSource& image, uint64_t sector_size) {
        if (!IsFatVolume(image)) return false;
        layers.push_back(format);
        std::vector<ByteRange> unreadable;
        return WriteDecodedHead(output_fd, layers, image.Size()) &&
               CopySectors(
                   image, sector_size,
                   [&](std::span<const uint8_t> bytes) {
                     return WriteWhole(output_fd, bytes).done == bytes.size();
                   },
                   unreadable) &&
               WriteDecodedTail(output_fd, unreadable);
      });
}

// Sends the current member of `reader`, taken off `layers`, when it is a
// diskette image, a FAT volume or a sector image, by way of `member_fd`.
// False when it is not one; raises 57 when it cannot be decoded or sent.
bool SendMemberIfImage(archive* reader, std::span<const ImageLayer> layers,
                       int member_fd, int output_fd) {
  if (!Empty(member_fd) ||
      !SpoolArchiveMember(reader, member_fd, kLargestDecodedImage)) {
    RaiseError(57);
  }
  if (IsFatVolume(member_fd)) {
    if (!SendImage(output_fd, layers, member_fd)) RaiseError(57);
    return true;
  }
  return SendSectorImage(member_fd, {layers.begin(), layers.end()}, output_fd);
}

// Adds the layers of the stream `reader` has opened to `layers`, outermost
// first: its compressions, then its archive; false for another kind. gzip
// is none of them: the archive library does not verify its checks, and the
// outermost one is taken off before.
bool AddArchiveLayers(archive* reader, std::vector<ImageLayer>& layers) {
  for (int layer = archive_filter_count(reader) - 1; layer >= 0; --layer) {
    switch (archive_filter_code(reader, layer)) {
      case ARCHIVE_FILTER_NONE:
        break;
      case ARCHIVE_FILTER_BZIP2:
        layers.push_back(ImageLayer::kBzip2);
        break;
      case ARCHIVE_FILTER_XZ:
        layers.push_back(ImageLayer::kXz);
        break;
      case ARCHIVE_FILTER_LZMA:
        layers.push_back(ImageLayer::kLzma);
        break;
      case ARCHIVE_FILTER_LZIP:
        layers.push_back(ImageLayer::kLzip);
        break;
      case ARCHIVE_FILTER_ZSTD:
        layers.push_back(ImageLayer::kZstd);
        break;
      default:
        return false;
    }
  }
  switch (archive_format(reader) & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_RAW:
      return true;
    case ARCHIVE_FORMAT_ZIP:
      layers.push_back(ImageLayer::kZip);
      return true;
    case ARCHIVE_FORMAT_7ZIP:
      layers.push_back(ImageLayer::kSevenZip);
      return true;
    case ARCHIVE_FORMAT_TAR:
      layers.push_back(ImageLayer::kTar);
      return true;
    default:
      return false;
  }
}

bool IsBareFile(archive* reader) {
  return archive_format(reader) == ARCHIVE_FORMAT_RAW &&
         archive_filter_code(reader, 0) == ARCHIVE_FILTER_NONE;
}

void SupportFilters(archive* reader) {
  archive_read_support_filter_gzip(reader);
  archive_read_support_filter_bzip2(reader);
  archive_read_support_filter_xz(reader);
  archive_read_support_filter_lzip(reader);
  archive_read_support_filter_zstd(reader);
}

bool IsCompressed(archive* reader) {
  return archive_filter_code(reader, 0) != ARCHIVE_FILTER_NONE;
}

// Decompresses the whole of `input_fd` without keeping it, so that the
// checks of the compressed stream are verified past the end of an archive
// inside it, which its reader need not reach; false when one fails.
bool DecompressesToItsEnd(int input_fd) {
  if (lseek(input_fd, 0, SEEK_SET) != 0) return false;
  archive* reader = archive_read_new();
  if (reader == nullptr) return false;
  SupportFilters(reader);
  archive_read_support_format_raw(reader);
  archive_entry* entry;
  bool whole = archive_read_open_fd(reader, input_fd, 1 << 16) == ARCHIVE_OK &&
               archive_read_next_header(reader, &entry) == ARCHIVE_OK;
  if (whole) {
    const void* data;
    size_t size;
    la_int64_t at;
    int status;
    while ((status = archive_read_data_block(reader, &data, &size, &at)) ==
           ARCHIVE_OK) {
    }
    whole = status == ARCHIVE_EOF;
  }
  archive_read_free(reader);
  return whole;
}

// Sends the one diskette image among the members of the archive in
// `input_fd` to `output_fd`. The image goes out as soon as it is found; a
// second one found later fails the whole decoding, and the parent takes
// nothing from a child that failed.
Found ReadArchive(archive* reader, std::vector<ImageLayer> layers, int input_fd,
                  int member_fd, int output_fd) {
  SupportFilters(reader);
  archive_read_support_format_zip(reader);
  archive_read_support_format_7zip(reader);
  archive_read_support_format_tar(reader);
  archive_read_support_format_raw(reader);
  if (archive_read_open_fd(reader, input_fd, 1 << 16) != ARCHIVE_OK) {
    return Found::kNotAnArchive;
  }
  int images = 0;
  for (bool first = true;; first = false) {
    archive_entry* entry;
    int status = archive_read_next_header(reader, &entry);
    if (status == ARCHIVE_EOF) break;
    if (status != ARCHIVE_OK) {
      return first ? Found::kNotAnArchive : Found::kFailed;
    }
    if (first && IsBareFile(reader)) return Found::kNotAnArchive;
    if (first && !AddArchiveLayers(reader, layers)) return Found::kFailed;
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    // A second image fails the whole decoding, though the first one was
    // sent: the parent takes nothing from a child that failed.
    try {
      if (SendMemberIfImage(reader, layers, member_fd, output_fd) &&
          ++images > 1) {
        return Found::kFailed;
      }
    } catch (const NumberedError&) {
      return Found::kFailed;
    }
  }
  if (images != 1) return Found::kFailed;
  // The reader of an archive stops at its end, which may come before the
  // end of the compressed stream around it.
  return archive_format(reader) != ARCHIVE_FORMAT_RAW && IsCompressed(reader)
             ? Found::kImageInCompressedArchive
             : Found::kImage;
}

enum class GzipTaken { kFailed, kSent, kSpooled };

// Takes the gzip layer off `input_fd`, its checks verified to its end, and
// sends the image inside when it is a FAT volume; else leaves the image in
// the empty file `scratch_fd` for the archive and sector readers.
GzipTaken TakeOffGzipLayer(int input_fd, int scratch_fd,
                           std::vector<ImageLayer>& layers, int output_fd) {
  layers.push_back(ImageLayer::kGzip);
  if (std::optional<std::vector<uint8_t>> whole =
          DecompressShortGzipStream(input_fd, kLargestDecodedImage)) {
    MemoryImageSource image(*whole);
    if (IsFatVolume(image)) {
      return WriteDecodedImage(output_fd, layers, *whole) ? GzipTaken::kSent
                                                          : GzipTaken::kFailed;
    }
    return WriteAllTo(scratch_fd, whole->data(), whole->size())
               ? GzipTaken::kSpooled
               : GzipTaken::kFailed;
  }
  if (!SpoolGzipStream(input_fd, scratch_fd, kLargestDecodedImage)) {
    return GzipTaken::kFailed;
  }
  if (IsFatVolume(scratch_fd)) {
    return SendImage(output_fd, layers, scratch_fd) ? GzipTaken::kSent
                                                    : GzipTaken::kFailed;
  }
  return GzipTaken::kSpooled;
}

}  // namespace

bool DecodeDisketteImage(const DecoderFiles& files) {
  int input_fd = files.input;
  const int output_fd = files.output;
  std::vector<ImageLayer> layers;
  // The gzip layer is taken off here, the archive library does not verify
  // its checks; what is not a FAT volume goes on in the first scratch file.
  if (IsGzipStream(input_fd)) {
    const GzipTaken taken =
        TakeOffGzipLayer(input_fd, files.scratch[0], layers, output_fd);
    if (taken != GzipTaken::kSpooled) return taken == GzipTaken::kSent;
    input_fd = files.scratch[0];
    if (lseek(input_fd, 0, SEEK_SET) != 0) return false;
  }
  archive* reader = archive_read_new();
  if (reader == nullptr) return false;
  Found found =
      ReadArchive(reader, layers, input_fd, files.scratch[1], output_fd);
  archive_read_free(reader);
  // Checked once the archive's reader has freed its memory.
  if (found == Found::kImageInCompressedArchive) {
    return DecompressesToItsEnd(input_fd);
  }
  if (found == Found::kNotAnArchive) {
    return SendSectorImage(input_fd, layers, output_fd);
  }
  return found == Found::kImage;
}

}  // namespace vorplex
