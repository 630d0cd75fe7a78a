// A compressed member decoded only as far as it is read: reads below what
// was decoded are served again, and no read gets past the member's data.
#include "platform/drives/archive_member_source.h"

#include <archive.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/numbered_error.h"

namespace vorplex {
namespace {

constexpr uint64_t kLimit = 1 << 20;

struct ArchiveDeleter {
  void operator()(archive* reader) const { archive_read_free(reader); }
};
using Reader = std::unique_ptr<archive, ArchiveDeleter>;

// The gzip fixture `name`, at its one member.
Reader OpenGzip(const std::string& name) {
  Reader reader(archive_read_new());
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_raw(reader.get());
  const std::string path = std::string(VORPLEX_FIXTURE_DIR) + "/" + name;
  archive_entry* entry;
  if (archive_read_open_filename(reader.get(), path.c_str(), 1 << 12) !=
          ARCHIVE_OK ||
      archive_read_next_header(reader.get(), &entry) != ARCHIVE_OK) {
    return nullptr;
  }
  return reader;
}

int ErrorOfRead(ArchiveMemberSource& member, uint64_t offset) {
  std::array<uint8_t, 512> sector;
  try {
    member.Read(offset, sector);
  } catch (const NumberedError& error) {
    return error.number();
  }
  return 0;
}

TEST(ArchiveMemberSource, ServesReadsBelowWhatItDecoded) {
  Reader reader = OpenGzip("fat12.img.gz");
  ASSERT_NE(reader, nullptr);
  ArchiveMemberSource member(reader.get(), kLimit);
  std::array<uint8_t, 512> first, late, again;
  member.Read(0, first);
  member.Read(300 * 512, late);
  member.Read(0, again);
  EXPECT_EQ(again, first);
  EXPECT_EQ(first[510], 0x55);
  EXPECT_EQ(first[511], 0xAA);
}

TEST(ArchiveMemberSource, NoReadGetsPastTheMembersData) {
  // The plain image is 368,640 bytes, less than the size the source gives
  // before it has decoded to the end.
  for (uint64_t offset : {368640u - 256u, 368640u, 368640u + 4096u}) {
    Reader reader = OpenGzip("fat12.img.gz");
    ASSERT_NE(reader, nullptr);
    ArchiveMemberSource member(reader.get(), kLimit);
    EXPECT_EQ(ErrorOfRead(member, offset), 57) << offset;
  }
}

}  // namespace
}  // namespace vorplex
