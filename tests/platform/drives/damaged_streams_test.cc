// A compressed or archived image with one bit flipped anywhere is refused,
// or gives exactly what the undamaged one gives: no damaged listing. The
// mutants go to the decoders as a drive's image does, in a child of the
// helper: the disk-image library crashes on some damaged images.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/numbered_error.h"
#include "platform/drives/decoder_helper.h"
#include "platform/drives/decoding_child.h"
#include "support/fixture_files.h"

namespace vorplex {
namespace {

using testing::Fixture;

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the decoders send for an input of `bytes`, decoded as the drive
// decodes it; nothing when they refuse it.
std::optional<std::string> Decode(DecoderHelper& helper,
                                  const std::string& bytes) {
  const int input = memfd_create("input", MFD_CLOEXEC);
  EXPECT_TRUE(WriteAllTo(input, bytes.data(), bytes.size()));
  std::optional<std::string> sent;
  try {
    const std::vector<uint8_t> decoded = helper.Decode(input);
    sent.emplace(decoded.begin(), decoded.end());
  } catch (const NumberedError& error) {
    EXPECT_EQ(error.number(), 57);
  }
  close(input);
  return sent;
}

class DamagedStreams : public ::testing::TestWithParam<const char*> {};

// About a hundred mutants of each form, one bit flipped in each, spread
// over the whole file and over the bits of a byte.
TEST_P(DamagedStreams, EveryMutantIsRefusedOrDecodesAsTheOriginal) {
  const std::string original = Contents(Fixture(GetParam()));
  ASSERT_FALSE(original.empty());
  DecoderHelper helper(InstalledDecoderPlaces());
  const std::optional<std::string> expected = Decode(helper, original);
  ASSERT_TRUE(expected.has_value());
  const size_t step = std::max<size_t>(1, original.size() / 100);
  int refused = 0;
  for (size_t offset = 0; offset < original.size(); offset += step) {
    const int bit = static_cast<int>(offset / step % 8);
    std::string mutant = original;
    mutant[offset] = static_cast<char>(mutant[offset] ^ (1 << bit));
    const std::optional<std::string> sent = Decode(helper, mutant);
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
