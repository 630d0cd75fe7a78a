// The gzip layer of a compressed image, decompressed by libdeflate or zlib,
// which verify every member's CRC-32 and length (the archive library skips
// them), and read as an image.
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/drives/image_source.h"

namespace vorplex {

// True when the open file `fd` begins as a gzip stream.
bool IsGzipStream(int fd);

// What the gzip stream in the open file `fd` decompresses to, all its
// members back to back; after the last one only padding (zero or Ctrl+Z
// bytes, as a transfer in blocks leaves) may follow. Pulled as reads come
// in and kept, as ArchiveMemberSource does; its size is `max_size`, the
// largest it may be. A read past what it holds, or into a damaged part,
// raises 57. A short stream of one member is decompressed whole at its
// first read, by libdeflate; any other by zlib, only as far as it is read.
class GzipImageSource : public ImageSource {
 public:
  GzipImageSource(int fd, uint64_t max_size);
  ~GzipImageSource() override;
  GzipImageSource(const GzipImageSource&) = delete;
  GzipImageSource& operator=(const GzipImageSource&) = delete;

  uint64_t Size() const override { return max_size_; }
  void Read(uint64_t offset, std::span<uint8_t> out) override;
  // Writes the whole stream to the empty file `fd`; false when a check
  // fails, it is cut short or larger than the size.
  bool SpoolTo(int fd);
  // Decompresses the rest without keeping it; false as SpoolTo.
  bool DecodesToItsEnd();

 private:
  // The next piece decompressed; false at the end or at damage, which sets
  // `failed_`.
  bool NextBlock(std::span<const uint8_t>& block);
  bool PullUntil(uint64_t end);
  // Decompresses a short stream of one member whole into `held_`; leaves
  // a longer one, one of more members or a damaged one to zlib.
  void DecompressWhole();

  int fd_;
  uint64_t max_size_;
  z_stream stream_{};
  bool ready_ = false;
  int64_t input_offset_ = 0;
  bool in_member_ = true;
  bool padded_ = false;
  bool output_full_ = false;  // zlib holds output though it has no input
  bool ended_ = false;
  bool failed_ = false;
  bool whole_tried_ = false;
  uint64_t produced_ = 0;
  std::vector<uint8_t> held_;
  std::vector<Bytef> input_;
  std::vector<Bytef> output_;
};

}  // namespace vorplex
