// The plain image a decoding child sends back: the layers it took off, the
// parts it could not read, and the image's bytes. Written by the child,
// read by the program as hostile input.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/drives/image_source.h"

namespace vorplex {

// What a decoder took off an image, as it sends it: a compression, an
// archive, or a form of recorded sectors.
enum class ImageLayer : uint8_t {
  kGzip = 1,
  kBzip2,
  kXz,
  kLzma,
  kLzip,
  kZstd,
  kZip,
  kSevenZip,
  kTar,
  kMsa,
  kImageDisk,
  kTeleDisk,
  kCopyQm,
  kDsk,
  kEdsk,
  kLdbs,
  kQrst,
  kYdsk,
  kCfi,
  kJv3,
};

// The names of `layers`, outermost first, joined by "+": "gzip",
// "zip+ImageDisk", "xz+tar".
std::string FormText(std::span<const ImageLayer> layers);

// Bytes of the image that could not be read.
struct ByteRange {
  uint64_t offset;
  uint64_t length;
};

inline constexpr size_t kMostImageLayers = 8;
inline constexpr size_t kMostUnreadableRanges = 4096;

// A decoded image as a child writes it, in three parts: the head (its
// layers, outermost first, and its size), its `size` bytes (zero where
// they could not be read), and the tail (the ranges that could not be
// read, in order and apart). False when they cannot be written, or there
// are more layers or ranges than the program takes.
bool WriteDecodedHead(int fd, std::span<const ImageLayer> layers,
                      uint64_t size);
bool WriteDecodedTail(int fd, std::span<const ByteRange> unreadable);
// The three parts of the image in the first `size` bytes of the open file
// `image_fd`, all of which could be read.
bool WriteDecodedImage(int fd, std::span<const ImageLayer> layers, int image_fd,
                       uint64_t size);
// The three parts of the image `image`, all of which could be read.
bool WriteDecodedImage(int fd, std::span<const ImageLayer> layers,
                       std::span<const uint8_t> image);

// The image a child wrote, in `bytes` (not owned). Raises 57 when they are
// malformed, name a layer that does not exist or more layers or ranges
// than a child sends, the image is larger than `max_size`, or a read
// touches bytes that could not be read.
class DecodedImage : public ImageSource {
 public:
  DecodedImage(std::span<const uint8_t> bytes, uint64_t max_size);
  uint64_t Size() const override { return image_.size(); }
  void Read(uint64_t offset, std::span<uint8_t> out) override;
  // The form it came in, as FormText gives it.
  const std::string& form() const { return form_; }

 private:
  std::string form_;
  std::vector<ByteRange> unreadable_;
  std::span<const uint8_t> image_;
};

}  // namespace vorplex
