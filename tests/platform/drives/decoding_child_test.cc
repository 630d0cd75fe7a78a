// The confined child that decodes images, started by the decoders' helper:
// what it may do, what it holds, and that every way it can fail is 57 in
// the program. The decoders are the test module's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/numbered_error.h"
#include "platform/drives/child_file_access.h"
#include "platform/drives/child_sandbox.h"
#include "platform/drives/decoder_helper.h"
#include "platform/drives/drive_map.h"
#include "support/fixture_files.h"
#include "support/test_program.h"

namespace vorplex {
namespace {

using testing::Fixture;

DecoderPlaces TestDecoders() {
  return {InstalledDecoderPlaces().helper, VORPLEX_TEST_DECODERS_MODULE};
}

// A file in `folder` that names the test module's decoder `name`.
std::string Input(const testing::TempFolder& folder, const std::string& name) {
  const std::string path = folder.PathOf(name + ".in");
  std::ofstream(path) << name << "\n";
  return path;
}

int ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const NumberedError& error) {
    return error.number();
  }
  return 0;
}

std::string Decoded(DecoderHelper& helper, int fd, const ChildLimits& limits) {
  std::vector<uint8_t> bytes = helper.Decode(fd, limits);
  return std::string(bytes.begin(), bytes.end());
}

TEST(DecodingChild, SendsBackWhatTheDecoderWrites) {
  DecoderHelper helper(TestDecoders());
  int fd = open(Fixture("fat12.imd").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::string decoded = Decoded(helper, fd, {});
  // The child's reads leave the program's offset alone.
  std::string again = Decoded(helper, fd, {});
  close(fd);
  EXPECT_EQ(decoded.size(), 10265u);
  EXPECT_EQ(decoded.substr(0, 4), "IMD ");
  EXPECT_EQ(again, decoded);
}

// The test module sends its input back, then the child its mark: output
// of the input's size and 16 bytes, read into the memory of an earlier
// output handed back, up to the limit and not a byte more.
TEST(DecodingChild, TakesTheOutputUpToItsLimitIntoTheMemoryHandedBack) {
  testing::TempFolder folder;
  const std::string large(3'000'001, 'L');
  const std::string small = "small image\n";
  std::ofstream(folder.PathOf("large.in")) << large;
  std::ofstream(folder.PathOf("small.in")) << small;
  int large_fd = open(folder.PathOf("large.in").c_str(), O_RDONLY | O_CLOEXEC);
  int small_fd = open(folder.PathOf("small.in").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(large_fd, 0);
  ASSERT_GE(small_fd, 0);
  DecoderHelper helper(TestDecoders());
  ChildLimits limits;
  limits.max_output = large.size() + 16;
  std::vector<uint8_t> bytes = helper.Decode(large_fd, limits);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), large);
  bytes = helper.Decode(small_fd, limits, std::move(bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), small);
  limits.max_output = large.size() + 15;
  EXPECT_EQ(ErrorOf([&] { helper.Decode(large_fd, limits, std::move(bytes)); }),
            57);
  close(large_fd);
  close(small_fd);
}

// With its files confined by Landlock, or by the mount namespace that
// stands in where the kernel lacks it.
TEST(DecodingChild, HoldsOnlyItsOwnFilesAndReachesNothingElse) {
  testing::TempFolder folder;
  const std::string asked = folder.PathOf("report.in");
  std::ofstream(asked) << "report " << getpid() << "\n";
  int inherited = open(Fixture("fat12.img").c_str(), O_RDONLY);
  ASSERT_GE(inherited, 0);
  DecoderHelper helper(TestDecoders());
  for (bool landlock : {true, false}) {
    // In a chroot or a container, say, where no user namespace may be made.
    if (!landlock && !UserNamespacesWork()) continue;
    int input = open(asked.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(input, 0);
    ChildLimits limits;
    limits.landlock = landlock;
    std::string report = Decoded(helper, input, limits);
    close(input);
    // The standard files (on /dev/null), its input, its pipe, three scratch
    // files. It reads its own input, by name too, and its own limits; no
    // other file, not the program's memory, no signal to another process,
    // no executable memory.
    EXPECT_EQ(report,
              "8 open | write /dev/null refused | read /dev/null refused | "
              "read /etc/passwd refused | read parent's memory refused | "
              "read its input by name allowed | F_SETOWN refused | "
              "F_SETSIG refused | O_ASYNC refused | O_NONBLOCK allowed | "
              "F_DUPFD_CLOEXEC allowed | executable mapping refused | "
              "memory made executable refused | own limits allowed | "
              "others' limits refused")
        << (landlock ? "Landlock" : "mount namespace");
  }
  close(inherited);
}

TEST(DecodingChild, EveryFailureOfTheChildIs57) {
  ChildLimits limits;
  limits.cpu_seconds = 1;
  limits.wall_milliseconds = 1500;
  limits.max_output = 1 << 20;
  limits.memory_budget = 64u << 20;
  std::vector<std::string> cases = {"crash", "fail", "throw", "socket",
                                    "spin",  "wait", "flood", "exit"};
  if (ChildAddressSpaceIsLimited()) cases.push_back("hoard");
  testing::TempFolder folder;
  DecoderHelper helper(TestDecoders());
  for (const std::string& name : cases) {
    int input = open(Input(folder, name).c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(ErrorOf([&] { helper.Decode(input, limits); }), 57) << name;
    close(input);
  }
  // The helper is still there for the next image.
  int fd = open(Fixture("fat12.imd").c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(Decoded(helper, fd, limits).size(), 10265u);
  close(fd);
}

// Millions of unreadable ranges cost the program the bytes they take, not
// the hundred megabytes and more that keeping each would.
TEST(DecodingChild, AFloodOfUnreadableRangesIsCutOffWithLittleMemory) {
  testing::TempFolder folder;
  auto drives =
      MakeHostDriveMap(Input(folder, "unreadable-ranges"), "", TestDecoders());
  rusage before;
  getrusage(RUSAGE_SELF, &before);
  EXPECT_EQ(ErrorOf([&] { drives->ListRootFiles('A'); }), 57);
  rusage after;
  getrusage(RUSAGE_SELF, &after);
  // The bytes sent (56 MiB) and some more; kilobytes.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 96 * 1024);
}

#if defined(__x86_64__)
// getpid made the 32-bit way; true when it returned.
bool ThirtyTwoBitCallReturns() {
  long result;
  asm volatile("int $0x80" : "=a"(result) : "a"(20L) : "memory");
  return result == getpid();
}
#else
bool ThirtyTwoBitCallReturns() { return false; }
#endif

// The filter is for the machine's own system calls: one made the 32-bit
// way ends the child, whatever its number.
TEST(DecodingChild, ASystemCallOfAnotherArchitectureEndsTheChild) {
  pid_t probe = fork();
  ASSERT_GE(probe, 0);
  if (probe == 0) _exit(ThirtyTwoBitCallReturns() ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(probe, &status, 0), probe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    GTEST_SKIP() << "no 32-bit system calls on this machine";
  }
  testing::TempFolder folder;
  DecoderHelper helper(TestDecoders());
  int input = open(Input(folder, "32-bit").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(input, 0);
  EXPECT_EQ(ErrorOf([&] { helper.Decode(input); }), 57);
  close(input);
}

// The helper and the children it started are all gone by the time the drive
// map is.
TEST(DecodingChild, NoChildOutlivesTheDriveMap) {
  {
    auto drives = MakeHostDriveMap(Fixture("fat12.img.gz"), "");
    for (int listing = 0; listing < 3; ++listing) {
      EXPECT_EQ(drives->ListRootFiles('A').size(), 6u);
    }
  }
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// A plain FAT volume never reaches the child; anything else that does and
// crashes it is 57 at the drive, and the next listing works.
TEST(DecodingChild, ACrashAtTheDriveIs57) {
  testing::TempFolder folder;
  auto drives = MakeHostDriveMap(Input(folder, "crash"), Fixture("fat12.img"),
                                 TestDecoders());
  EXPECT_EQ(ErrorOf([&] { drives->ListRootFiles('A'); }), 57);
  EXPECT_EQ(drives->ListRootFiles('B').size(), 6u);
}

}  // namespace
}  // namespace vorplex
