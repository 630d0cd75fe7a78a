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

bool CopyFile(int from, int to) {
  uint8_t buffer[1 << 16];
  if (lseek(from, 0, SEEK_SET) != 0) return false;
  for (;;) {
    ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0) return false;
    if (got == 0) return true;
    if (!WriteAllTo(to, buffer, static_cast<size_t>(got))) return false;
  }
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

// Puts the plain image of the member held in `member_fd` into `image_fd`;
// false when the member is not a diskette image.
bool TakeImage(int member_fd, int image_fd) {
  if (!Empty(image_fd)) return false;
  if (IsFatVolume(member_fd)) return CopyFile(member_fd, image_fd);
  return ReadSectorImage(member_fd, image_fd, kLargestDecodedImage) &&
         IsFatVolume(image_fd);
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
    if (!TakeImage(member_fd, image_fd)) continue;
    if (++images > 1 || !CopyFile(image_fd, output_fd)) return Found::kFailed;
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
    return ReadSectorImage(input_fd, output_fd, kLargestDecodedImage);
  }
  return found == Found::kImage;
}

}  // namespace vorplex
