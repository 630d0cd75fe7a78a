/*
 * Unpacks a gzip file from one descriptor to another, member after member, if it starts with the
 * gzip signature. The loop in GzipStream::TakeOff reads a block, inflates it and writes the result
 * until the input ends. On damage, whatever was written before stays in the output.
 */
#include "platform/gzip_layer.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

#include "platform/decoding_child.h"

namespace vorplex {
namespace {

constexpr size_t kBlock = 1 << 16;

bool IsPadding(Bytef byte) { return byte == 0 || byte == 0x1a; }

// Reads up to `size` bytes of `fd` at `offset`; 0 at its end, -1 on error.
ssize_t ReadAt(int fd, void* data, size_t size, off_t offset) {
  ssize_t got;
  do {
    got = pread(fd, data, size, offset);
  } while (got < 0 && errno == EINTR);
  return got;
}

class GzipStream {
 public:
  // Adding 16 to the window bits makes zlib expect a gzip header and check the trailer.
  GzipStream() { ready_ = inflateInit2(&stream_, 16 + MAX_WBITS) == Z_OK; }
  ~GzipStream() {
    if (ready_) inflateEnd(&stream_);
  }
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  // Works once per object, as `written_` and the zlib state carry on from the last call.
  GzipLayer TakeOff(int input_fd, int output_fd, uint64_t max_size) {
    if (!ready_) return GzipLayer::kDamaged;
    off_t offset = 0;
    bool in_member = true;
    bool padded = false;
    // Output zlib still holds though it has all the input so far.
    bool output_full = false;
    for (;;) {
      // One input block can inflate to many output blocks. Reading on too early could meet the end
      // of the file and leave the loop with output still inside zlib.
      if (stream_.avail_in == 0 && !output_full) {
        const ssize_t got =
            ReadAt(input_fd, input_.data(), input_.size(), offset);
        if (got < 0) return GzipLayer::kDamaged;
        if (got == 0) break;
        offset += got;
        stream_.next_in = input_.data();
        stream_.avail_in = static_cast<uInt>(got);
      }
      if (!in_member) {
        // Padding, or the next member: nothing may follow padding.
        while (stream_.avail_in > 0 && IsPadding(*stream_.next_in)) {
          ++stream_.next_in;
          --stream_.avail_in;
          padded = true;
        }
        if (stream_.avail_in == 0) continue;
        // inflateReset leaves next_in and avail_in alone, so the next member continues from the
        // bytes already in the buffer.
        if (padded || inflateReset(&stream_) != Z_OK) {
          return GzipLayer::kDamaged;
        }
        in_member = true;
      }
      stream_.next_out = output_.data();
      stream_.avail_out = static_cast<uInt>(output_.size());
      const int status = inflate(&stream_, Z_NO_FLUSH);
      output_full = status == Z_OK && stream_.avail_out == 0;
      // Not damage: after output that exactly filled the buffer, zlib had nothing more to give and
      // wants input. `output_full` is now false, so the next round reads.
      if (status == Z_BUF_ERROR && stream_.avail_in == 0) continue;
      if (status != Z_OK && status != Z_STREAM_END) return GzipLayer::kDamaged;
      const size_t made = output_.size() - stream_.avail_out;
      written_ += made;
      // Counted over all members and tested before the write, so the output never exceeds
      // `max_size`.
      if (written_ > max_size || !WriteAllTo(output_fd, output_.data(), made)) {
        return GzipLayer::kDamaged;
      }
      if (status == Z_STREAM_END) in_member = false;
    }
    // Input that ends inside a member was cut short.
    return in_member ? GzipLayer::kDamaged : GzipLayer::kTakenOff;
  }

 private:
  // Zeroed because inflateInit2 reads the allocator fields, where null selects zlib's own, and
  // because the loop's first read depends on avail_in being 0.
  z_stream stream_{};
  bool ready_ = false;
  uint64_t written_ = 0;
  std::array<Bytef, kBlock> input_;
  std::array<Bytef, kBlock> output_;
};

bool StartsAsGzip(int fd) {
  std::array<uint8_t, 2> magic{};
  return ReadAt(fd, magic.data(), magic.size(), 0) == 2 && magic[0] == 0x1f &&
         magic[1] == 0x8b;
}

}  // namespace

GzipLayer TakeOffGzipLayer(int input_fd, int output_fd, uint64_t max_size) {
  if (!StartsAsGzip(input_fd)) return GzipLayer::kNone;
  // The buffers are large for a stack the decoders' libraries also use.
  auto stream = std::make_unique<GzipStream>();
  return stream->TakeOff(input_fd, output_fd, max_size);
}

}  // namespace vorplex
