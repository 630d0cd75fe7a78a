// A module of image decoders for the tests: each plays a decoder taken
// over by a hostile image, or one that fails in some way. The first word
// of the input names the decoder; any other input is copied back whole.
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/numbered_error.h"
#include "platform/drives/child_sandbox.h"
#include "platform/drives/decoded_image.h"
#include "platform/drives/decoding_child.h"
#include "platform/drives/image_decoders_abi.h"

namespace vorplex {
namespace {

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

bool Refused(int result) { return result < 0; }

// Reports which descriptors are open, and what the child may do of what a
// decoder taken over by a hostile image would try.
bool ReportWhatItMayDo(const DecoderFiles& files, pid_t test_process) {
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
bool WaitForever(const DecoderFiles&) {
  uint32_t word = 0;
  for (;;) syscall(SYS_futex, &word, FUTEX_WAIT, 0, nullptr, nullptr, 0);
}
bool Flood(const DecoderFiles& files) {
  const int output = files.output;
  std::string block(1 << 16, 'x');
  for (;;) {
    if (!Put(output, block)) return false;
  }
}
// Sends a gzip image of 8 MiB said to hold three million unreadable ranges
// (48 MiB of them, each at an offset of its own), framed as a decoder
// frames them.
bool FloodUnreadableRanges(const DecoderFiles& files) {
  constexpr uint64_t kSize = 8u << 20;
  const ImageLayer layers[] = {ImageLayer::kGzip};
  const std::vector<uint8_t> image(kSize, 0);
  const uint64_t count = 3u << 20;
  if (!WriteDecodedHead(files.output, layers, kSize) ||
      !WriteAllTo(files.output, image.data(), image.size()) ||
      !WriteAllTo(files.output, &count, sizeof count)) {
    return false;
  }
  std::vector<uint64_t> ranges(1 << 13, 1);  // offset and length, in turn
  const size_t block = ranges.size() * sizeof(uint64_t);
  uint64_t offset = 0;
  for (uint64_t sent = 0; sent < (48u << 20); sent += block) {
    for (size_t at = 0; at < ranges.size(); at += 2) ranges[at] = 2 * offset++;
    if (!WriteAllTo(files.output, ranges.data(), block)) return false;
  }
  return true;
}

#if defined(__x86_64__)
// getpid made the 32-bit way, whose number is the 64-bit writev's, which
// the filter allows; true when it returned.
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
  // The pages stay in use: no compiler may drop the allocation.
  asm volatile("" : : "r"(memory) : "memory");
  return Put(output, "hoarded");
}

bool Decode(const DecoderFiles& files) {
  char start[64] = {};
  const ssize_t got = pread(files.input, start, sizeof start - 1, 0);
  const std::string text(start, got > 0 ? static_cast<size_t>(got) : 0);
  const std::string word = text.substr(0, text.find_first_of(" \n"));
  if (word == "report") {
    return ReportWhatItMayDo(files, std::atoi(text.c_str() + word.size()));
  }
  const struct {
    const char* name;
    ChildDecoder decoder;
  } decoders[] = {
      {"crash", Crash},
      {"fail", Fail},
      {"exit", ExitMidway},
      {"throw", Throw},
      {"socket", OpenSocket},
      {"spin", Spin},
      {"wait", WaitForever},
      {"flood", Flood},
      {"unreadable-ranges", FloodUnreadableRanges},
      {"32-bit", CallTheThirtyTwoBitWay},
      {"hoard", Hoard},
  };
  for (const auto& decoder : decoders) {
    if (word == decoder.name) return decoder.decoder(files);
  }
  return CopyInput(files);
}

}  // namespace
}  // namespace vorplex

extern "C" __attribute__((visibility("default"))) const VorplexImageDecoders*
vorplex_image_decoders() {
  static constexpr VorplexImageDecoders kDecoders{
      vorplex::kImageDecodersVersion, vorplex::Decode};
  return &kDecoders;
}
