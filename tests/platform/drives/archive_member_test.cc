// A member of a compressed stream taken out whole, and refused when it is
// larger than allowed.
#include "platform/drives/archive_member.h"

#include <archive.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/fixture_files.h"

namespace vorplex {
namespace {

using testing::Fixture;

// Lets a unique_ptr free the reader with archive_read_free, also when OpenGzip gives up early and
// returns nullptr.
struct ArchiveDeleter {
  void operator()(archive* reader) const { archive_read_free(reader); }
};
using Reader = std::unique_ptr<archive, ArchiveDeleter>;

// The gzip fixture `name`, at its one member.
Reader OpenGzip(const std::string& name) {
  Reader reader(archive_read_new());
  archive_read_support_filter_gzip(reader.get());
  // The raw format presents the decompressed bytes as a single entry, and its header has to be
  // read before its data can be.
  archive_read_support_format_raw(reader.get());
  archive_entry* entry;
  if (archive_read_open_filename(reader.get(), Fixture(name).c_str(),
                                 1 << 12) != ARCHIVE_OK ||
      archive_read_next_header(reader.get(), &entry) != ARCHIVE_OK) {
    return nullptr;
  }
  return reader;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file),
          std::istreambuf_iterator<char>()};
}

TEST(ArchiveMember, IsTakenOutWholeUpToItsLimit) {
  const std::vector<uint8_t> plain = FileBytes(Fixture("fat12.img"));
  // The two limits lie on either side of the boundary: a limit equal to the member's size must let
  // it through, one byte less must refuse it.
  for (uint64_t limit : {plain.size(), plain.size() - 1}) {
    SCOPED_TRACE(limit);
    // Opened anew for each limit, because the stream is read forward and the previous pass has
    // consumed it.
    Reader reader = OpenGzip("fat12.img.gz");
    ASSERT_NE(reader, nullptr);
    const int fd = memfd_create("member", MFD_CLOEXEC);
    const bool spooled = SpoolArchiveMember(reader.get(), fd, limit);
    EXPECT_EQ(spooled, limit == plain.size());
    if (spooled) {
      // Opening the descriptor's /proc path gives a fresh file position at 0, wherever the writes
      // left that of `fd`.
      EXPECT_EQ(FileBytes("/proc/self/fd/" + std::to_string(fd)), plain);
    }
    close(fd);
  }
}

}  // namespace
}  // namespace vorplex
