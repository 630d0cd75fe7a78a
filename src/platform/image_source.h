// A medium read as bytes at offsets: a diskette image, a block device, or
// bytes held in memory.
#pragma once

#include <cstdint>
#include <span>

namespace vorplex {

class ImageSource {
 public:
  virtual ~ImageSource() = default;
  virtual uint64_t Size() const = 0;
  // Fills `out` with the bytes at `offset`; the caller keeps the range
  // inside Size(). Raises a NumberedError when the medium cannot be read.
  virtual void Read(uint64_t offset, std::span<uint8_t> out) = 0;
};

// An image held in memory (not owned).
class MemoryImageSource : public ImageSource {
 public:
  explicit MemoryImageSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  void Read(uint64_t offset, std::span<uint8_t> out) override;

 private:
  std::span<const uint8_t> bytes_;
};

}  // namespace vorplex
