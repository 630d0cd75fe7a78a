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
#include "platform/drives/archive_member_source.h"
#include "platform/drives/child_sandbox.h"
#include "platform/drives/decoding_child.h"
#include "platform/drives/fat_reader.h"
#include "platform/drives/gzip_layer.h"
#include "platform/drives/image_source.h"
#include "platform/drives/msa_image.h"
#include "platform/drives/recorded_reads.h"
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

// The most bytes of a decoded image read for its facts: a diskette's
// every file, never the whole of a large volume.
constexpr uint64_t kMostFactsBytes = 16ull << 20;

// Reads of an image that raise 57 once they have taken `budget` bytes.
class BoundedReads : public ImageSource {
 public:
  BoundedReads(ImageSource& inner, uint64_t budget)
      : inner_(inner), left_(budget) {}
  uint64_t Size() const override { return inner_.Size(); }
  void Read(uint64_t offset, std::span<uint8_t> out) override {
    if (out.size() > left_) {
      exceeded_ = true;
      RaiseError(57);
    }
    left_ -= out.size();
    inner_.Read(offset, out);
  }
  bool exceeded() const { return exceeded_; }

 private:
  ImageSource& inner_;
  uint64_t left_;
  bool exceeded_ = false;
};

// Reads the facts of the disk in `image` (every file's data included) and
// lists its root directory, and sends the reads that took to `output_fd`,
// so that the program knows a decoded diskette as it knows a raw one. A
// volume too large for that sends the listing's reads alone; a listing
// that fails sends the reads it made before.
bool SendListingReads(ImageSource& image, int output_fd) {
  {
    BoundedReads bounded(image, kMostFactsBytes);
    RecordingImageSource recording(bounded);
    try {
      ReadFatDisk(recording, true);
    } catch (const NumberedError&) {
    }
    try {
      ReadFatRootDirectory(recording);
    } catch (const NumberedError&) {
    }
    if (!bounded.exceeded()) return recording.WriteTo(output_fd);
  }
  RecordingImageSource recording(image);
  try {
    ReadFatRootDirectory(recording);
  } catch (const NumberedError&) {
  }
  return recording.WriteTo(output_fd);
}

// Decodes the Atari ST MSA image in `input_fd` whole into `image_fd`;
// false when it is not one, or not of a FAT volume. Known by its content.
bool DecodeMsaFile(int input_fd, int image_fd) {
  const uint64_t size = SizeOf(input_fd);
  if (size < 2 || size > kLargestDecodedImage) return false;
  std::vector<uint8_t> msa(size);
  if (ReadWholeAt(input_fd, msa, 0).done != size) return false;
  const std::optional<std::vector<uint8_t>> raw = DecodeMsaImage(msa);
  if (!raw || raw->size() > kLargestDecodedImage) return false;
  std::vector<uint8_t>().swap(msa);
  return Empty(image_fd) &&
         WriteWholeAt(image_fd, *raw, 0).done == raw->size() &&
         IsFatVolume(image_fd);
}

// Decodes the sector image in `member_fd` into `image_fd`; false when it
// is not one, or not of a FAT volume.
bool DecodeSectorMember(int member_fd, int image_fd) {
  if (DecodeMsaFile(member_fd, image_fd)) return true;
  return Empty(image_fd) &&
         ReadSectorImage(member_fd, image_fd, kLargestDecodedImage) &&
         IsFatVolume(image_fd);
}

// Sends the listing reads of the current member of `reader` when it is a
// diskette image: a FAT volume, decoded only as far as its listing reads,
// or a sector image, decoded whole into `image_fd` by way of `member_fd`.
// False when it is not one; raises 57 when it cannot be decoded or sent.
bool SendMemberIfImage(archive* reader, int member_fd, int image_fd,
                       int output_fd) {
  ArchiveMemberSource member(reader, kLargestDecodedImage);
  if (IsFatVolume(member)) {
    if (!SendListingReads(member, output_fd) || !member.DecodesToItsEnd()) {
      RaiseError(57);
    }
    return true;
  }
  if (!Empty(member_fd) || !member.SpoolTo(member_fd)) RaiseError(57);
  if (!DecodeSectorMember(member_fd, image_fd)) return false;
  DescriptorImageSource image(image_fd, SizeOf(image_fd));
  if (!SendListingReads(image, output_fd)) RaiseError(57);
  return true;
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

// True when a layer of the stream is gzip: the archive library does not
// verify its checks, and only the outermost one is taken off before.
bool HasGzipLayer(archive* reader) {
  for (int layer = 0; layer < archive_filter_count(reader); ++layer) {
    if (archive_filter_code(reader, layer) == ARCHIVE_FILTER_GZIP) return true;
  }
  return false;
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
Found ReadArchive(archive* reader, int input_fd, int member_fd, int image_fd,
                  int output_fd) {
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
    if (first && HasGzipLayer(reader)) return Found::kFailed;
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    // A second image fails the whole decoding, though the first one's
    // reads were sent: the parent takes nothing from a child that failed.
    try {
      if (SendMemberIfImage(reader, member_fd, image_fd, output_fd) &&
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

}  // namespace

bool DecodeDisketteImage(const DecoderFiles& files) {
  int input_fd = files.input;
  const int output_fd = files.output;
  // The gzip layer is taken off here, its checks verified to its end: a
  // FAT volume is decompressed only as far as its listing reads before
  // that, anything else into the first scratch file.
  if (IsGzipStream(input_fd)) {
    GzipImageSource stream(input_fd, kLargestDecodedImage);
    if (IsFatVolume(stream)) {
      return SendListingReads(stream, output_fd) && stream.DecodesToItsEnd();
    }
    input_fd = files.scratch[0];
    if (!stream.SpoolTo(input_fd) || lseek(input_fd, 0, SEEK_SET) != 0) {
      return false;
    }
  }
  archive* reader = archive_read_new();
  if (reader == nullptr) return false;
  Found found = ReadArchive(reader, input_fd, files.scratch[1],
                            files.scratch[2], output_fd);
  archive_read_free(reader);
  // Checked once the archive's reader has freed its memory.
  if (found == Found::kImageInCompressedArchive) {
    return DecompressesToItsEnd(input_fd);
  }
  if (found == Found::kNotAnArchive) {
    const int image_fd = files.scratch[2];
    if (DecodeMsaFile(input_fd, image_fd)) {
      DescriptorImageSource image(image_fd, SizeOf(image_fd));
      return SendListingReads(image, output_fd);
    }
    return UseSectorImage(
        input_fd, kLargestDecodedImage,
        [&](ImageSource& image) { return SendListingReads(image, output_fd); });
  }
  return found == Found::kImage;
}

}  // namespace vorplex
