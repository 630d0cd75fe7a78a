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

// Writes `layers` (outermost first), the image's `size`, the `unreadable`
// ranges (in order, apart) and the first `size` bytes of the open file
// `image_fd`, in which they are zero. False when it cannot, or there are
// more layers or ranges than the program takes.
bool WriteDecodedImage(int output_fd, std::span<const ImageLayer> layers,
                       std::span<const ByteRange> unreadable, int image_fd,
                       uint64_t size);

// The image WriteDecodedImage wrote, in `bytes` (not owned). Raises 57
// when they are malformed, name a layer or more of them than there are,
// the image is larger than `max_size`, or a read touches bytes that could
// not be read.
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
