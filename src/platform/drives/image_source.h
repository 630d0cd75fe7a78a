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

// An image read from an open file (not owned) of `size` bytes.
class DescriptorImageSource : public ImageSource {
 public:
  DescriptorImageSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
  uint64_t Size() const override { return size_; }
  int fd() const { return fd_; }
  // Raises 57 for a file shorter than `size`, a drive error for a failed
  // read.
  void Read(uint64_t offset, std::span<uint8_t> out) override;

 protected:
  void set_size(uint64_t size) { size_ = size; }

 private:
  int fd_;
  uint64_t size_;
};

}  // namespace vorplex
