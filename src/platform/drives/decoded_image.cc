/*
 * Turns a decoded image into a byte stream and reads that stream back while trusting none of it.
 * The writers send head, image bytes and tail in that order, and report failure by returning
 * false. The DecodedImage constructor consumes the same fields in the same order and raises 57 at
 * the first one that breaks a limit. It keeps a view of the caller's bytes, not a copy, so that
 * buffer must outlive the object.
 */
#include "platform/drives/decoded_image.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/base/numbered_error.h"
#include "platform/base/whole_transfer.h"
#include "platform/drives/child_sandbox.h"
#include "platform/drives/decoder_protocol.h"

namespace vorplex {
namespace {

// Indexed by layer code minus one, so the order must follow ImageLayer: kGzip is 1 and finds entry
// 0, kJv3 is 20 and finds entry 19. The assertion below checks only the count, not the order.
constexpr std::array kLayerNames = {
    "gzip", "bzip2", "xz",   "lzma",      "lzip",     "zstd",   "zip",
    "7z",   "tar",   "MSA",  "ImageDisk", "TeleDisk", "CopyQM", "DSK",
    "EDSK", "LDBS",  "QRST", "YDSK",      "CFI",      "JV3"};
static_assert(kLayerNames.size() == static_cast<size_t>(ImageLayer::kJv3));

// The format: the count of layers and each layer's code, the image's
// size, its bytes, then the count of unreadable ranges and each one's
// offset and length; each number 8 bytes in the machine's order.
constexpr uint64_t kMostHeader =
    8 * (1 + kMostImageLayers + 1 + 1 + 2 * kMostUnreadableRanges);
// At most 8 * (1 + 8 + 1 + 1 + 8192) = 65624 bytes of numbers, plus the 16 of the mark, against an
// allowance of 131072.
static_assert(kMostHeader + sizeof(SuccessMark) <= kMostDecodedFraming);

void PutNumber(std::vector<uint8_t>& out, uint64_t number) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&number);
  out.insert(out.end(), bytes, bytes + sizeof number);
}

// Moves the caller's span past the number, so successive calls walk the stream. The copy is needed
// because an image of odd size leaves the tail's numbers unaligned.
uint64_t TakeNumber(std::span<const uint8_t>& bytes) {
  uint64_t number;
  if (bytes.size() < sizeof number) RaiseError(57);
  std::memcpy(&number, bytes.data(), sizeof number);
  bytes = bytes.subspan(sizeof number);
  return number;
}

}  // namespace

std::string FormText(std::span<const ImageLayer> layers) {
  std::string text;
  for (ImageLayer layer : layers) {
    if (!text.empty()) text += '+';
    // A code of 0 or past the last name would index outside the table; the constructor checks each
    // code before it calls this.
    text += kLayerNames[static_cast<size_t>(layer) - 1];
  }
  return text;
}

bool WriteDecodedHead(int fd, std::span<const ImageLayer> layers,
                      uint64_t size) {
  // Checked before anything is written, so a refusal here leaves the stream untouched.
  if (layers.size() > kMostImageLayers) return false;
  std::vector<uint8_t> head;
  PutNumber(head, layers.size());
  for (ImageLayer layer : layers) PutNumber(head, static_cast<uint64_t>(layer));
  PutNumber(head, size);
  return WriteWhole(fd, head).done == head.size();
}

bool WriteDecodedTail(int fd, std::span<const ByteRange> unreadable) {
  if (unreadable.size() > kMostUnreadableRanges) return false;
  std::vector<uint8_t> tail;
  PutNumber(tail, unreadable.size());
  for (const ByteRange& range : unreadable) {
    PutNumber(tail, range.offset);
    PutNumber(tail, range.length);
  }
  return WriteWhole(fd, tail).done == tail.size();
}

bool WriteDecodedImage(int fd, std::span<const ImageLayer> layers, int image_fd,
                       uint64_t size) {
  if (!WriteDecodedHead(fd, layers, size)) return false;
  std::vector<uint8_t> piece(1 << 16);
  for (uint64_t at = 0; at < size;) {
    // A size of 150000 goes out as pieces of 65536, 65536 and 18928 bytes.
    std::span<uint8_t> part = std::span(piece).first(
        static_cast<size_t>(std::min<uint64_t>(piece.size(), size - at)));
    if (ReadWholeAt(image_fd, part, at).done != part.size() ||
        WriteWhole(fd, part).done != part.size()) {
      return false;
    }
    at += part.size();
  }
  return WriteDecodedTail(fd, {});
}

bool WriteDecodedImage(int fd, std::span<const ImageLayer> layers,
                       std::span<const uint8_t> image) {
  return WriteDecodedHead(fd, layers, image.size()) &&
         WriteWhole(fd, image).done == image.size() && WriteDecodedTail(fd, {});
}

DecodedImage::DecodedImage(std::span<const uint8_t> bytes, uint64_t max_size) {
  const uint64_t layer_count = TakeNumber(bytes);
  if (layer_count == 0 || layer_count > kMostImageLayers) RaiseError(57);
  std::vector<ImageLayer> layers;
  for (uint64_t i = 0; i < layer_count; ++i) {
    const uint64_t code = TakeNumber(bytes);
    if (code == 0 || code > kLayerNames.size()) RaiseError(57);
    layers.push_back(static_cast<ImageLayer>(code));
  }
  form_ = FormText(layers);
  const uint64_t size = TakeNumber(bytes);
  // Must come before first() and subspan(), whose behaviour is undefined for a count beyond the
  // span.
  if (size > max_size || size > bytes.size()) RaiseError(57);
  image_ = bytes.first(size);
  bytes = bytes.subspan(size);
  const uint64_t range_count = TakeNumber(bytes);
  if (range_count > kMostUnreadableRanges) RaiseError(57);
  uint64_t end = 0;  // of the range before
  for (uint64_t i = 0; i < range_count; ++i) {
    // Braced initialisers are evaluated left to right, so the offset is taken before the length,
    // as the tail holds them.
    const ByteRange range{TakeNumber(bytes), TakeNumber(bytes)};
    // The offset is checked before the subtraction, which therefore cannot wrap. With size 1000, a
    // range at 900 of length 200 fails because 200 > 100. Ranges may touch but not overlap or go
    // back, which Read's binary search relies on.
    if (range.length == 0 || range.offset < end || range.offset > size ||
        range.length > size - range.offset) {
      RaiseError(57);
    }
    end = range.offset + range.length;
    unreadable_.push_back(range);
  }
  if (!bytes.empty()) RaiseError(57);
}

void DecodedImage::Read(uint64_t offset, std::span<uint8_t> out) {
  if (offset > image_.size() || out.size() > image_.size() - offset) {
    RaiseError(57);
  }
  const uint64_t end = offset + out.size();
  // The first range that ends after `offset`.
  auto range = std::partition_point(
      unreadable_.begin(), unreadable_.end(),
      [&](const ByteRange& r) { return r.offset + r.length <= offset; });
  // Later ranges start no earlier than this one ends, so checking one is enough. With bytes 512 to
  // 1023 unreadable, a read of 512 bytes from 0 passes and one of 513 raises.
  if (range != unreadable_.end() && range->offset < end) RaiseError(57);
  std::copy_n(image_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(),
              out.begin());
}

}  // namespace vorplex
