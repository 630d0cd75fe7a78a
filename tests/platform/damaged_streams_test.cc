// A compressed or archived image with one bit flipped anywhere is refused,
// or gives exactly what the undamaged one gives: no damaged listing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/decoding_child.h"
#include "platform/diskette_image_decoder.h"
#include "platform/numbered_error.h"
#include "support/fixture_files.h"

namespace vorplex {
namespace {

using testing::Fixture;

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[1 << 16];
  ssize_t got;
  lseek(fd, 0, SEEK_SET);
  while ((got = read(fd, buffer, sizeof buffer)) > 0) {
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

// What the decoder sends for an input of `bytes`, run in this process;
// nothing when it refuses it.
std::optional<std::string> Decode(const std::string& bytes) {
  DecoderFiles files{
      memfd_create("input", MFD_CLOEXEC),
      memfd_create("output", MFD_CLOEXEC),
      {memfd_create("a", MFD_CLOEXEC), memfd_create("b", MFD_CLOEXEC),
       memfd_create("c", MFD_CLOEXEC)}};
  EXPECT_TRUE(WriteAllTo(files.input, bytes.data(), bytes.size()));
  lseek(files.input, 0, SEEK_SET);
  bool decoded = false;
  try {
    decoded = DecodeDisketteImage(files);
  } catch (const NumberedError&) {
  }
  std::optional<std::string> sent;
  if (decoded) sent = ReadAll(files.output);
  for (int fd : {files.input, files.output, files.scratch[0], files.scratch[1],
                 files.scratch[2]}) {
    close(fd);
  }
  return sent;
}

class DamagedStreams : public ::testing::TestWithParam<const char*> {};

// About a hundred mutants of each form, one bit flipped in each, spread
// over the whole file and over the bits of a byte.
TEST_P(DamagedStreams, EveryMutantIsRefusedOrDecodesAsTheOriginal) {
  const std::string original = Contents(Fixture(GetParam()));
  ASSERT_FALSE(original.empty());
  const std::optional<std::string> expected = Decode(original);
  ASSERT_TRUE(expected.has_value());
  const size_t step = std::max<size_t>(1, original.size() / 100);
  int refused = 0;
  for (size_t offset = 0; offset < original.size(); offset += step) {
    const int bit = static_cast<int>(offset / step % 8);
    std::string mutant = original;
    mutant[offset] = static_cast<char>(mutant[offset] ^ (1 << bit));
    const std::optional<std::string> sent = Decode(mutant);
    if (!sent) {
      ++refused;
      continue;
    }
    EXPECT_TRUE(*sent == *expected)
        << GetParam() << ": bit " << bit << " of byte " << offset;
  }
  EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(EachCompressedForm, DamagedStreams,
                         ::testing::Values("fat12.img.gz", "fat12.img.bz2",
                                           "fat12.img.xz", "fat12.img.lz",
                                           "fat12.img.zst", "fat12.zip",
                                           "fat12.7z", "fat12.tar.gz",
                                           "fat12.tar.xz", "fat12.ydsk.gz",
                                           "fat12.imd.gz", "fat12.imd.zip"),
                         [](const ::testing::TestParamInfo<const char*>& form) {
                           std::string name = form.param;
                           for (char& c : name) {
                             if (!isalnum(static_cast<unsigned char>(c)))
                               c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace vorplex
