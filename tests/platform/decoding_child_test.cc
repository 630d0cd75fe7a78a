// The confined child that decodes images: what it may do, what it holds,
// and that every way it can fail is 57 in the parent.
#include "platform/decoding_child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/drive_map.h"
#include "platform/numbered_error.h"
#include "support/fixture_files.h"
#include "support/test_program.h"

namespace vorplex {
namespace {

using testing::Fixture;

bool Put(int fd, const std::string& text) {
  return write(fd, text.data(), text.size()) ==
         static_cast<ssize_t>(text.size());
}

bool CopyInput(int input, int, int, int output) {
  char buffer[4096];
  ssize_t got;
  while ((got = read(input, buffer, sizeof buffer)) > 0) {
    if (write(output, buffer, static_cast<size_t>(got)) != got) return false;
  }
  return got == 0;
}

// Reports which descriptors are open and whether an open for writing, for
// reading and a socket are refused.
bool ReportWhatItMayDo(int, int, int, int output) {
  int open_fds = 0;
  for (int fd = 0; fd < 1024; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0) ++open_fds;
  }
  int written = open("/dev/null", O_WRONLY);
  bool write_refused = written < 0 && errno == EACCES;
  int read_only = open("/dev/null", O_RDONLY);
  rlimit limit;
  bool own_limits = getrlimit(RLIMIT_NOFILE, &limit) == 0;
  bool others_limits = prlimit(1, RLIMIT_NOFILE, nullptr, &limit) == 0;
  return Put(output, std::to_string(open_fds) + " open | write " +
                         (write_refused ? "refused" : "allowed") + " | read " +
                         (read_only >= 0 ? "allowed" : "refused") +
                         " | own limits " + (own_limits ? "read" : "refused") +
                         " | others' limits " +
                         (others_limits ? "read" : "refused"));
}

bool Crash(int, int, int, int output) {
  Put(output, "partial");
  std::raise(SIGSEGV);
  return true;
}
bool Fail(int, int, int, int output) { return !Put(output, "partial"); }
// As a library that ends the process on an error does.
bool ExitMidway(int, int, int, int output) {
  Put(output, "partial");
  _exit(0);
}
bool Throw(int, int, int, int) { throw NumberedError(57); }
bool OpenSocket(int, int, int, int output) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  return Put(output, fd >= 0 ? "socket" : "no socket");
}
bool Spin(int, int, int, int) {
  volatile unsigned long turns = 0;
  for (;;) turns = static_cast<unsigned long>(turns) + 1;
}
bool WaitForInput(int input, int, int, int) {
  char byte;
  return read(input, &byte, 1) == 1;
}
bool Flood(int, int, int, int output) {
  std::string block(1 << 16, 'x');
  for (;;) {
    if (!Put(output, block)) return false;
  }
}
bool Hoard(int, int, int, int output) {
  const size_t size = 512u << 20;
  auto* memory = static_cast<char*>(std::malloc(size));
  if (memory == nullptr) return false;
  std::memset(memory, 1, size);
  // The pages stay in use: no compiler may drop the allocation.
  asm volatile("" : : "r"(memory) : "memory");
  return Put(output, "hoarded");
}

int ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const NumberedError& error) {
    return error.number();
  }
  return 0;
}

std::string Decoded(int fd, ChildDecoder decoder, const ChildLimits& limits) {
  std::vector<uint8_t> bytes = DecodeInChild(fd, decoder, limits);
  return std::string(bytes.begin(), bytes.end());
}

TEST(DecodingChild, SendsBackWhatTheDecoderWrites) {
  int fd = open(Fixture("fat12.imd").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::string decoded = Decoded(fd, CopyInput, {});
  // The child's reads leave the parent's offset alone.
  std::string again = Decoded(fd, CopyInput, {});
  close(fd);
  EXPECT_EQ(decoded.size(), 10265u);
  EXPECT_EQ(decoded.substr(0, 4), "IMD ");
  EXPECT_EQ(again, decoded);
}

TEST(DecodingChild, HoldsOnlyItsOwnFilesAndMayOnlyRead) {
  int input = open(Fixture("fat12.imd").c_str(), O_RDONLY | O_CLOEXEC);
  int inherited = open(Fixture("fat12.img").c_str(), O_RDONLY);
  ASSERT_GE(input, 0);
  ASSERT_GE(inherited, 0);
  std::string report = Decoded(input, ReportWhatItMayDo, {});
  close(input);
  close(inherited);
  // The standard files (on /dev/null), its input, its pipe, two scratch
  // files; an open for writing fails, one for reading works; it may read
  // its own limits and not another process's.
  EXPECT_EQ(report,
            "7 open | write refused | read allowed | own limits read | "
            "others' limits refused");
}

TEST(DecodingChild, EveryFailureOfTheChildIs57) {
  ChildLimits limits;
  limits.cpu_seconds = 1;
  limits.wall_milliseconds = 1500;
  limits.max_output = 1 << 20;
  limits.memory_budget = 64u << 20;
  struct Case {
    const char* name;
    ChildDecoder decoder;
  };
  std::vector<Case> cases = {
      {"crash", Crash},           {"failure", Fail},
      {"exception", Throw},       {"forbidden call", OpenSocket},
      {"endless work", Spin},     {"endless wait", WaitForInput},
      {"too much output", Flood}, {"exit midway", ExitMidway},
  };
  if (ChildAddressSpaceIsLimited()) cases.push_back({"too much memory", Hoard});
  for (const Case& c : cases) {
    // A pipe kept open: the input that never ends.
    int never_ends[2];
    ASSERT_EQ(pipe2(never_ends, O_CLOEXEC), 0);
    EXPECT_EQ(ErrorOf([&] { DecodeInChild(never_ends[0], c.decoder, limits); }),
              57)
        << c.name;
    close(never_ends[0]);
    close(never_ends[1]);
  }
}

// The children a drive map leaves ending are all reaped by the time it is
// gone.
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
  std::string drive = folder.PathOf("DRIVE.IMG");
  ASSERT_EQ(symlink(Fixture("fat12.imd").c_str(), drive.c_str()), 0);
  auto drives = MakeHostDriveMap(drive, Fixture("fat12.img"), Crash, {});
  EXPECT_EQ(ErrorOf([&] { drives->ListRootFiles('A'); }), 57);
  EXPECT_EQ(drives->ListRootFiles('B').size(), 6u);
}

}  // namespace
}  // namespace vorplex
