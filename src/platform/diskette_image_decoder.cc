#include "platform/diskette_image_decoder.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "platform/child_sandbox.h"
#include "platform/decoding_child.h"
#include "platform/fat_reader.h"
#include "platform/image_source.h"
#include "platform/numbered_error.h"
#include "platform/recorded_reads.h"
#include "platform/sector_image_reader.h"

namespace vorplex {
namespace {

enum class Found { kNotAnArchive, kFailed, kImage };

bool Empty(int fd) {
  return ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0;
}

uint64_t SizeOf(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

// True when the file holds a FAT volume, of a geometry the reader takes or
// not.
bool IsFatVolume(int fd) {
  DescriptorImageSource image(fd, SizeOf(fd));
  try {
    ReadFatRootDirectory(image);
  } catch (const NumberedError& error) {
    return error.number() != 57;
  }
  return true;
}

// Lists the root directory of `image` and sends the reads that took to
// `output_fd`; a listing that fails sends the reads it made before.
bool SendListingReads(ImageSource& image, int output_fd) {
  RecordingImageSource recording(image);
  try {
    ReadFatRootDirectory(recording);
  } catch (const NumberedError&) {
  }
  return recording.WriteTo(output_fd);
}

// The file that holds the plain image of the member in `member_fd`: that
// file itself, or `image_fd` with the member's sectors decoded into it; -1
// when the member is not a diskette image.
int PlainImageOf(int member_fd, int image_fd) {
  if (IsFatVolume(member_fd)) return member_fd;
  if (!Empty(image_fd) ||
      !ReadSectorImage(member_fd, image_fd, kLargestDecodedImage) ||
      !IsFatVolume(image_fd)) {
    return -1;
  }
  return image_fd;
}

bool SpoolMember(archive* reader, int member_fd) {
  if (!Empty(member_fd)) return false;
  uint64_t total = 0;
  const void* block;
  size_t size;
  la_int64_t offset;
  for (;;) {
    int status = archive_read_data_block(reader, &block, &size, &offset);
    if (status == ARCHIVE_EOF) return true;
    if (status != ARCHIVE_OK) return false;
    // Sparse members come with offsets; the gaps are zeros.
    if (offset < 0 || static_cast<uint64_t>(offset) < total) return false;
    total = static_cast<uint64_t>(offset) + size;
    if (total > kLargestDecodedImage) return false;
    if (pwrite(member_fd, block, size, offset) != static_cast<ssize_t>(size)) {
      return false;
    }
  }
}

bool IsBareFile(archive* reader) {
  return archive_format(reader) == ARCHIVE_FORMAT_RAW &&
         archive_filter_code(reader, 0) == ARCHIVE_FILTER_NONE;
}

// Sends the one diskette image among the members of the archive in
// `input_fd` to `output_fd`. The image goes out as soon as it is found; a
// second one found later fails the whole decoding, and the parent takes
// nothing from a child that failed.
Found ReadArchive(archive* reader, int input_fd, int member_fd, int image_fd,
                  int output_fd) {
  archive_read_support_filter_gzip(reader);
  archive_read_support_filter_bzip2(reader);
  archive_read_support_filter_xz(reader);
  archive_read_support_filter_lzip(reader);
  archive_read_support_filter_zstd(reader);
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
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    if (!SpoolMember(reader, member_fd)) return Found::kFailed;
    int plain = PlainImageOf(member_fd, image_fd);
    if (plain < 0) continue;
    DescriptorImageSource image(plain, SizeOf(plain));
    if (++images > 1 || !SendListingReads(image, output_fd)) {
      return Found::kFailed;
    }
  }
  return images == 1 ? Found::kImage : Found::kFailed;
}

}  // namespace

bool DecodeDisketteImage(int input_fd, int member_fd, int image_fd,
                         int output_fd) {
  archive* reader = archive_read_new();
  if (reader == nullptr) return false;
  Found found = ReadArchive(reader, input_fd, member_fd, image_fd, output_fd);
  archive_read_free(reader);
  if (found == Found::kNotAnArchive) {
    return UseSectorImage(
        input_fd, kLargestDecodedImage,
        [&](ImageSource& image) { return SendListingReads(image, output_fd); });
  }
  return found == Found::kImage;
}

}  // namespace vorplex
