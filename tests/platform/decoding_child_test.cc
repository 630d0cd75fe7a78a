// The confined child that decodes images: what it may do, what it holds,
// and that every way it can fail is 57 in the parent.
#include "platform/decoding_child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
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

#include "platform/child_sandbox.h"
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

bool CopyInput(const DecoderFiles& files) {
  const int input = files.input;
  const int output = files.output;
  char buffer[4096];
  ssize_t got;
  while ((got = read(input, buffer, sizeof buffer)) > 0) {
    if (write(output, buffer, static_cast<size_t>(got)) != got) return false;
  }
  return got == 0;
}

// The test's own process, which the child must not reach.
pid_t test_process = 0;

bool Refused(int result) { return result < 0; }

// Reports which descriptors are open, and what the child may do of what a
// decoder taken over by a hostile image would try.
bool ReportWhatItMayDo(const DecoderFiles& files) {
  int open_fds = 0;
  for (int fd = 0; fd < 1024; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0) ++open_fds;
  }
  const std::string parent_memory =
      "/proc/" + std::to_string(test_process) + "/mem";
  rlimit limit;
  void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  const int flags = fcntl(files.output, F_GETFL);
  struct Attempt {
    const char* what;
    bool refused;
  };
  const Attempt attempts[] = {
      {"write /dev/null", Refused(open("/dev/null", O_WRONLY))},
      {"read /dev/null", Refused(open("/dev/null", O_RDONLY))},
      {"read /etc/passwd", Refused(open("/etc/passwd", O_RDONLY))},
      {"read parent's memory", Refused(open(parent_memory.c_str(), O_RDONLY))},
      {"read its input by name",
       Refused(open(("/proc/self/fd/" + std::to_string(files.input)).c_str(),
                    O_RDONLY))},
      {"F_SETOWN", Refused(fcntl(files.output, F_SETOWN, test_process))},
      {"F_SETSIG", Refused(fcntl(files.output, F_SETSIG, SIGKILL))},
      {"O_ASYNC", Refused(fcntl(files.output, F_SETFL, flags | O_ASYNC))},
      {"O_NONBLOCK", Refused(fcntl(files.output, F_SETFL, flags | O_NONBLOCK))},
      {"F_DUPFD_CLOEXEC", Refused(fcntl(files.output, F_DUPFD_CLOEXEC, 3))},
      {"executable mapping",
       mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS,
            -1, 0) == MAP_FAILED},
      {"memory made executable",
       page == MAP_FAILED ||
           Refused(mprotect(page, 4096, PROT_READ | PROT_EXEC))},
      {"own limits", Refused(getrlimit(RLIMIT_NOFILE, &limit))},
      {"others' limits",
       Refused(prlimit(test_process, RLIMIT_NOFILE, nullptr, &limit))},
  };
  std::string report = std::to_string(open_fds) + " open";
  for (const Attempt& attempt : attempts) {
    report += std::string(" | ") + attempt.what +
              (attempt.refused ? " refused" : " allowed");
  }
  return Put(files.output, report);
}

bool Crash(const DecoderFiles& files) {
  const int output = files.output;
  Put(output, "partial");
  std::raise(SIGSEGV);
  return true;
}
bool Fail(const DecoderFiles& files) { return !Put(files.output, "partial"); }
// As a library that ends the process on an error does.
bool ExitMidway(const DecoderFiles& files) {
  const int output = files.output;
  Put(output, "partial");
  _exit(0);
}
bool Throw(const DecoderFiles&) { throw NumberedError(57); }
bool OpenSocket(const DecoderFiles& files) {
  const int output = files.output;
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  return Put(output, fd >= 0 ? "socket" : "no socket");
}
bool Spin(const DecoderFiles&) {
  volatile unsigned long turns = 0;
  for (;;) turns = static_cast<unsigned long>(turns) + 1;
}
bool WaitForInput(const DecoderFiles& files) {
  const int input = files.input;
  char byte;
  return read(input, &byte, 1) == 1;
}
bool Flood(const DecoderFiles& files) {
  const int output = files.output;
  std::string block(1 << 16, 'x');
  for (;;) {
    if (!Put(output, block)) return false;
  }
}
// Sends as many empty reads as the output may hold, each at an offset of
// its own, as RecordingImageSource would write them.
bool FloodEmptyReads(const DecoderFiles& files) {
  const uint64_t size = kLargestDecodedImage;
  if (!WriteAllTo(files.output, &size, sizeof size)) return false;
  std::vector<uint64_t> reads(1 << 13, 0);  // offset and length, in turn
  const size_t block = reads.size() * sizeof(uint64_t);
  uint64_t offset = 0;
  for (uint64_t sent = 0; sent + block < size - 64; sent += block) {
    for (size_t at = 0; at < reads.size(); at += 2) reads[at] = offset++;
    if (!WriteAllTo(files.output, reads.data(), block)) return false;
  }
  return true;
}

#if defined(__x86_64__)
// A system call made the 32-bit way (getpid, whose 32-bit number is the
// 64-bit writev's, which the filter allows); true when it returned.
bool ThirtyTwoBitCallReturns() {
  long result;
  asm volatile("int $0x80" : "=a"(result) : "a"(20L) : "memory");
  return result == getpid();
}
#else
bool ThirtyTwoBitCallReturns() { return false; }
#endif

bool CallTheThirtyTwoBitWay(const DecoderFiles& files) {
  return ThirtyTwoBitCallReturns() && Put(files.output, "returned");
}

bool Hoard(const DecoderFiles& files) {
  const int output = files.output;
  const size_t size = 512u << 20;
  auto* memory = static_cast<char*>(std::malloc(size));
  if (memory == nullptr) return false;
  std::memset(memory, 1, size);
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

TEST(DecodingChild, HoldsOnlyItsOwnFilesAndReachesNothingElse) {
  int input = open(Fixture("fat12.imd").c_str(), O_RDONLY | O_CLOEXEC);
  int inherited = open(Fixture("fat12.img").c_str(), O_RDONLY);
  ASSERT_GE(input, 0);
  ASSERT_GE(inherited, 0);
  test_process = getpid();
  std::string report = Decoded(input, ReportWhatItMayDo, {});
  close(input);
  close(inherited);
  // The standard files (on /dev/null), its input, its pipe, three scratch
  // files. It reads its own input, by name too, and its own limits; no
  // other file, no signal to another process, no executable memory.
  EXPECT_EQ(report,
            "8 open | write /dev/null refused | read /dev/null refused | "
            "read /etc/passwd refused | read parent's memory refused | "
            "read its input by name allowed | F_SETOWN refused | "
            "F_SETSIG refused | O_ASYNC refused | O_NONBLOCK allowed | "
            "F_DUPFD_CLOEXEC allowed | executable mapping refused | "
            "memory made executable refused | own limits allowed | "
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

// Tens of megabytes of empty reads cost the program a few, not hundreds.
TEST(DecodingChild, AFloodOfEmptyReadsIsCutOffWithLittleMemory) {
  testing::TempFolder folder;
  std::string drive = folder.PathOf("DRIVE.IMG");
  ASSERT_EQ(symlink(Fixture("fat12.imd").c_str(), drive.c_str()), 0);
  auto drives = MakeHostDriveMap(drive, "", FloodEmptyReads, {});
  rusage before;
  getrusage(RUSAGE_SELF, &before);
  EXPECT_EQ(ErrorOf([&] { drives->ListRootFiles('A'); }), 57);
  rusage after;
  getrusage(RUSAGE_SELF, &after);
  // The bytes sent (64 MiB) and a little more; kilobytes.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 96 * 1024);
}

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
  int input = open(Fixture("fat12.imd").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(input, 0);
  EXPECT_EQ(ErrorOf([&] { DecodeInChild(input, CallTheThirtyTwoBitWay, {}); }),
            57);
  close(input);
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
