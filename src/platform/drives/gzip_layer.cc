#include "platform/drives/gzip_layer.h"

#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <span>
#include <vector>

#include "platform/base/numbered_error.h"
#include "platform/drives/decoding_child.h"

namespace vorplex {
namespace {

constexpr size_t kBlock = 1 << 16;
// Streams of at most this many bytes are tried whole.
constexpr off_t kWholeInput = off_t{4} << 20;
// A gzip member's header and trailer take at least this many bytes.
constexpr size_t kLeastMember = 18;

bool IsPadding(Bytef byte) { return byte == 0 || byte == 0x1a; }

// Reads up to `size` bytes of `fd` at `offset`; 0 at its end, -1 on error.
ssize_t ReadAt(int fd, void* data, size_t size, off_t offset) {
  ssize_t got;
  do {
    got = pread(fd, data, size, offset);
  } while (got < 0 && errno == EINTR);
  return got;
}

// The gzip stream of an open file, decompressed piece by piece.
class GzipStream {
 public:
  GzipStream(int fd, uint64_t max_size);
  ~GzipStream();
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  // Writes the whole stream to `fd`; false as SpoolGzipStream.
  bool SpoolTo(int fd);

 private:
  // The next piece decompressed; false at the end or at damage, which sets
  // `failed_`.
  bool NextBlock(std::span<const uint8_t>& block);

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
  uint64_t produced_ = 0;
  std::vector<Bytef> input_;
  std::vector<Bytef> output_;
};

}  // namespace

bool IsGzipStream(int fd) {
  std::array<uint8_t, 2> magic{};
  return ReadAt(fd, magic.data(), magic.size(), 0) == 2 && magic[0] == 0x1f &&
         magic[1] == 0x8b;
}

GzipStream::GzipStream(int fd, uint64_t max_size)
    : fd_(fd), max_size_(max_size), input_(kBlock), output_(kBlock) {
  ready_ = inflateInit2(&stream_, 16 + MAX_WBITS) == Z_OK;
  failed_ = !ready_;
}

GzipStream::~GzipStream() {
  if (ready_) inflateEnd(&stream_);
}

bool GzipStream::NextBlock(std::span<const uint8_t>& block) {
  while (!ended_ && !failed_) {
    if (stream_.avail_in == 0 && !output_full_) {
      const ssize_t got = ReadAt(fd_, input_.data(), input_.size(),
                                 static_cast<off_t>(input_offset_));
      if (got <= 0) {
        // The end of the file: it must come between members.
        failed_ = got < 0 || in_member_;
        ended_ = !failed_;
        break;
      }
      input_offset_ += got;
      stream_.next_in = input_.data();
      stream_.avail_in = static_cast<uInt>(got);
    }
    if (!in_member_) {
      // Padding, or the next member: nothing may follow padding.
      while (stream_.avail_in > 0 && IsPadding(*stream_.next_in)) {
        ++stream_.next_in;
        --stream_.avail_in;
        padded_ = true;
      }
      if (stream_.avail_in == 0) continue;
      failed_ = padded_ || inflateReset(&stream_) != Z_OK;
      if (failed_) break;
      in_member_ = true;
    }
    stream_.next_out = output_.data();
    stream_.avail_out = static_cast<uInt>(output_.size());
    const int status = inflate(&stream_, Z_NO_FLUSH);
    output_full_ = status == Z_OK && stream_.avail_out == 0;
    if (status == Z_BUF_ERROR && stream_.avail_in == 0) continue;
    if (status != Z_OK && status != Z_STREAM_END) {
      failed_ = true;
      break;
    }
    if (status == Z_STREAM_END) in_member_ = false;
    const size_t made = output_.size() - stream_.avail_out;
    produced_ += made;
    if (produced_ > max_size_) {
      failed_ = true;
      break;
    }
    if (made > 0) {
      block = std::span(output_).first(made);
      return true;
    }
  }
  return false;
}

std::optional<std::vector<uint8_t>> DecompressShortGzipStream(
    int input_fd, uint64_t max_size) {
  struct stat info;
  if (fstat(input_fd, &info) != 0 || info.st_size < off_t{kLeastMember} ||
      info.st_size > kWholeInput) {
    return std::nullopt;
  }
  std::vector<uint8_t> input(static_cast<size_t>(info.st_size));
  if (ReadAt(input_fd, input.data(), input.size(), 0) !=
      static_cast<ssize_t>(input.size())) {
    return std::nullopt;
  }
  // A header checksum is left to zlib, which verifies it.
  constexpr uint8_t kHeaderChecksum = 0x02;
  if ((input[3] & kHeaderChecksum) != 0) return std::nullopt;
  // The length of the image as the trailer of a stream of one member
  // without padding gives it; for any other stream, a guess that zlib's
  // reading corrects.
  const uint8_t* trailer = input.data() + input.size() - 4;
  const uint64_t length = uint64_t{trailer[0]} | uint64_t{trailer[1]} << 8 |
                          uint64_t{trailer[2]} << 16 |
                          uint64_t{trailer[3]} << 24;
  if (length > max_size) return std::nullopt;
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  if (decompressor == nullptr) return std::nullopt;
  std::vector<uint8_t> image(static_cast<size_t>(length));
  size_t used = 0;
  size_t made = 0;
  const libdeflate_result result =
      libdeflate_gzip_decompress_ex(decompressor, input.data(), input.size(),
                                    image.data(), image.size(), &used, &made);
  libdeflate_free_decompressor(decompressor);
  // Anything else, damage included, is left to zlib to read and judge.
  if (result != LIBDEFLATE_SUCCESS || made != image.size() ||
      used != input.size()) {
    return std::nullopt;
  }
  return image;
}

bool GzipStream::SpoolTo(int fd) {
  if (failed_) return false;
  std::span<const uint8_t> block;
  while (NextBlock(block)) {
    if (!WriteAllTo(fd, block.data(), block.size())) return false;
  }
  return !failed_;
}

bool SpoolGzipStream(int input_fd, int fd, uint64_t max_size) {
  return GzipStream(input_fd, max_size).SpoolTo(fd);
}

}  // namespace vorplex
