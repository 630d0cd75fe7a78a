#include "platform/drives/decoder_helper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/base/numbered_error.h"
#include "platform/drives/decoder_protocol.h"
#include "platform/drives/trusted_file.h"

namespace vorplex {
namespace {

// The descriptor of the socket in the helper.
constexpr int kHelperSocket = 3;
// The size asked for the pipe of a child's output: the most an ordinary
// user may ask for.
constexpr size_t kPipeSize = size_t{1} << 20;

// Reads the child's output into `bytes` until the child closes its end,
// the output passes the limit or the time is up; false in the two last
// cases. The bytes are read in place, into memory `bytes` may hold from an
// image before.
bool Collect(int fd, const ChildLimits& limits, std::vector<uint8_t>& bytes) {
  using Clock = std::chrono::steady_clock;
  const auto deadline =
      Clock::now() + std::chrono::milliseconds(limits.wall_milliseconds);
  constexpr size_t kLeastRoom = size_t{1} << 16;
  // One byte past the limit, to tell an output that passes it. Address
  // space only, taken as bytes come, a pipe's worth ahead at most: the
  // bytes are never copied to a larger buffer as they grow.
  const size_t most = static_cast<size_t>(limits.max_output) + 1;
  bytes.clear();
  bytes.reserve(most);
  size_t filled = 0;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - Clock::now())
                    .count();
    if (left <= 0) return false;
    pollfd ready{fd, POLLIN, 0};
    int polled = poll(&ready, 1, static_cast<int>(left));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return false;
    if (bytes.size() - filled < kLeastRoom) {
      bytes.resize(std::min(most, filled + kPipeSize));
    }
    ssize_t got = read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got < 0) return false;
    if (got == 0) break;
    filled += static_cast<size_t>(got);
    if (filled > limits.max_output) return false;
  }
  bytes.resize(filled);
  return true;
}

// Takes the mark off the end of `bytes`; false when it is not there.
bool TakeMark(std::vector<uint8_t>& bytes, const SuccessMark& mark) {
  if (bytes.size() < mark.size() ||
      !std::equal(mark.begin(), mark.end(),
                  bytes.end() - static_cast<std::ptrdiff_t>(mark.size()))) {
    return false;
  }
  bytes.resize(bytes.size() - mark.size());
  return true;
}

void EndChild(int process) {
  syscall(SYS_pidfd_send_signal, process, SIGKILL, nullptr, 0);
}

// Closes the descriptor when it goes out of scope.
class OwnedFd {
 public:
  explicit OwnedFd(int fd = -1) : fd_(fd) {}
  ~OwnedFd() {
    if (fd_ >= 0) close(fd_);
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int get() const { return fd_; }
  int* out() { return &fd_; }

 private:
  int fd_;
};

}  // namespace

DecoderPlaces DecoderPlacesFor(const std::string& executable) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(executable).parent_path();
  const fs::path inside = folder.lexically_relative(VORPLEX_BUILD_TREE);
  if (!inside.empty() && *inside.begin() != "..") {
    return {VORPLEX_BUILD_TREE_HELPER, VORPLEX_BUILD_TREE_MODULE};
  }
  return {(folder / VORPLEX_HELPER_FROM_BINDIR).lexically_normal().string(),
          (folder / VORPLEX_MODULE_FROM_BINDIR).lexically_normal().string()};
}

DecoderPlaces InstalledDecoderPlaces() {
  std::error_code error;
  const std::filesystem::path executable =
      std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return DecoderPlacesFor(executable.string());
}

DecoderHelper::~DecoderHelper() { Stop(); }

void DecoderHelper::Stop() {
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
  if (pid_ > 0) {
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
}

void DecoderHelper::Start(int wait_milliseconds) {
  for (const std::string& path : {places_.helper, places_.module}) {
    std::string why = WhyNotTrusted(path);
    if (!why.empty()) RaiseError(57, "not loaded: " + why);
  }
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    RaiseError(57);
  }
  OwnedFd mine(ends[0]);
  OwnedFd theirs(ends[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A descriptor duplicated onto itself would stay closed on exec.
  if (theirs.get() == kHelperSocket) {
    *theirs.out() = fcntl(kHelperSocket, F_DUPFD_CLOEXEC, kHelperSocket + 1);
    close(kHelperSocket);
  }
  posix_spawn_file_actions_adddup2(&actions, theirs.get(), kHelperSocket);
  // Nothing else of the program's is held, and nothing the libraries print
  // reaches the terminal.
  posix_spawn_file_actions_addclosefrom_np(&actions, kHelperSocket + 1);
  for (int fd = 0; fd <= 2; ++fd) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string socket_text = std::to_string(kHelperSocket);
  char* argv[] = {places_.helper.data(), socket_text.data(),
                  places_.module.data(), nullptr};
  pid_t pid;
  const int spawned =
      theirs.get() < 0
          ? EBADF
          : posix_spawn(&pid, argv[0], &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) RaiseError(57, "the decoders' helper did not start");
  socket_ = mine.get();
  *mine.out() = -1;
  pid_ = pid;
  HelperReply ready;
  if (!ReceivePacket(socket_, &ready, sizeof ready, {}, wait_milliseconds)) {
    Stop();
    RaiseError(57, "the decoders' helper did not start");
  }
  if (ready.ready != 1) {
    const std::string why = WhyRefused(ready);
    Stop();
    RaiseError(57, why);
  }
}

std::vector<uint8_t> DecoderHelper::Decode(int input_fd,
                                           const ChildLimits& limits,
                                           std::vector<uint8_t> buffer) {
  if (socket_ < 0) Start(limits.wall_milliseconds);
  DecodeRequest request{{}, limits};
  if (getrandom(request.mark.data(), request.mark.size(), 0) !=
      static_cast<ssize_t>(request.mark.size())) {
    RaiseError(57);
  }
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) RaiseError(57);
  OwnedFd output(pipe_ends[0]);
  // Room for a diskette's bytes or a good part of them, so that the child
  // and the program wait less on each other; the pipe keeps its size where
  // the host refuses.
  fcntl(output.get(), F_SETPIPE_SZ, static_cast<int>(kPipeSize));
  {
    OwnedFd child_end(pipe_ends[1]);
    const int files[] = {input_fd, child_end.get()};
    if (!SendPacket(socket_, &request, sizeof request, files)) {
      Stop();
      RaiseError(57, "the decoders' helper has ended");
    }
  }
  HelperReply reply;
  OwnedFd process;
  if (!ReceivePacket(socket_, &reply, sizeof reply, {process.out(), 1},
                     limits.wall_milliseconds)) {
    Stop();
    RaiseError(57, "the decoders' helper has ended");
  }
  if (reply.ready != 1 || process.get() < 0) RaiseError(57, WhyRefused(reply));
  std::vector<uint8_t> bytes = std::move(buffer);
  bool collected = false;
  try {
    collected = Collect(output.get(), limits, bytes);
  } catch (...) {
    EndChild(process.get());
    throw;
  }
  if (!collected || !TakeMark(bytes, request.mark)) {
    EndChild(process.get());
    RaiseError(57);
  }
  return bytes;
}

}  // namespace vorplex
