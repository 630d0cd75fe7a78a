// The reads a FAT reader makes of an image, recorded where the image is
// decoded and replayed where it is listed, so that only the bytes the
// listing needs cross from the decoding child to the program.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "platform/drives/image_source.h"

namespace vorplex {

// Passes reads on to `inner` and keeps what they returned.
class RecordingImageSource : public ImageSource {
 public:
  explicit RecordingImageSource(ImageSource& inner) : inner_(inner) {}
  uint64_t Size() const override { return inner_.Size(); }
  void Read(uint64_t offset, std::span<uint8_t> out) override;
  // Writes the image's size and every read to `fd`; false when it cannot.
  bool WriteTo(int fd) const;

 private:
  ImageSource& inner_;
  std::map<uint64_t, std::vector<uint8_t>> reads_;  // by offset
};

// An image of which only the recorded reads are known, taken from the
// bytes RecordingImageSource::WriteTo wrote, which are hostile input:
// raises 57 when they are malformed or too many, the image is larger than
// `max_size`, or a read asks for bytes that were not recorded.
class RecordedImageSource : public ImageSource {
 public:
  RecordedImageSource(std::span<const uint8_t> bytes, uint64_t max_size);
  uint64_t Size() const override { return size_; }
  void Read(uint64_t offset, std::span<uint8_t> out) override;

 private:
  uint64_t size_ = 0;
  std::map<uint64_t, std::span<const uint8_t>> reads_;  // by offset
};

}  // namespace vorplex
