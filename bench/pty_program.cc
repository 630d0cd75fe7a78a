/*
 * Starts a program on a new pseudo-terminal, sends it keys, reads what it shows and judges how it
 * ended. The calls share master_, the benchmark's end of the terminal, and child_, which is above
 * 0 while a started process has not been waited for. After construction, Type and ReadUntil
 * alternate as needed, Terminate may follow, and Finish collects the status. The destructor kills
 * the program if Finish was not reached.
 */
#include "pty_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>

#include "platform/base/whole_transfer.h"

extern char** environ;

namespace vorplex::bench {
namespace {

// Matches by prefix: "LC_" stands without "=" so that LC_ALL, LC_CTYPE and their kin all go. An
// inherited LC_ALL would otherwise override LANG.
bool Replaced(const char* entry) {
  for (const char* name : {"TERM=", "LANG=", "LC_", "VORPLEX_PRINTER="}) {
    if (std::strncmp(entry, name, std::strlen(name)) == 0) return true;
  }
  return false;
}

std::vector<std::string> UserEnvironment(const std::string& folder) {
  std::vector<std::string> environment = {
      "TERM=xterm-256color", "LANG=C.UTF-8",
      "VORPLEX_PRINTER=" + folder + "/printer.out"};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!Replaced(*entry)) environment.emplace_back(*entry);
  }
  return environment;
}

// The pointers lead into `texts`, which must stay alive and unchanged until the spawn. The null at
// the end is how posix_spawn finds the end of both lists.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

// Spawned, not forked: a fork of the benchmark would copy, and the exec
// then drop, the page tables of its workload's hundreds of megabytes,
// which a user's shell does not have. The child's own session makes the
// terminal, opened first, its controlling terminal.
PtyProgram::PtyProgram(const std::vector<std::string>& argv,
                       const std::string& folder) {
  std::vector<std::string> arguments = argv;
  std::vector<std::string> environment = UserEnvironment(folder);
  std::vector<char*> argument_pointers = Pointers(arguments);
  std::vector<char*> environment_pointers = Pointers(environment);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int slave = -1;
  char slave_path[128];
  if (::openpty(&master_, &slave, slave_path, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::close(slave);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Actions run in the order added, before the exec, so a relative argv[0] is looked up from
  // `folder`.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // Opened for reading and writing because the two dup2 calls below reuse it for output and
  // errors. O_NOCTTY here would leave the child without a controlling terminal.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, slave_path, O_RDWR,
                                   0);
  posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  // posix_spawn returns the error number itself, so errno is not consulted.
  const int error =
      ::posix_spawn(&child_, argument_pointers[0], &actions, &attributes,
                    argument_pointers.data(), environment_pointers.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    child_ = -1;
    throw std::runtime_error("cannot start " + argv[0] + ": " +
                             std::strerror(error));
  }
}

PtyProgram::~PtyProgram() {
  // The test matters: kill with -1 signals every process the user may signal, and -1 is what
  // child_ holds after Finish.
  if (child_ > 0) {
    ::kill(child_, SIGKILL);
    while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_ >= 0) ::close(master_);
}

void PtyProgram::Type(std::string_view keys) {
  WriteWhole(master_, std::span(reinterpret_cast<const uint8_t*>(keys.data()),
                                keys.size()));
}

bool PtyProgram::ReadUntil(const std::function<bool(std::string_view)>& seen,
                           std::chrono::seconds timeout) {
  // One fixed deadline for the whole call: interrupted polls and further reads use up the same
  // time instead of starting it anew.
  const auto end = std::chrono::steady_clock::now() + timeout;
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd watched = {master_, POLLIN, 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // EIO once every holder of the terminal left
    // A read may end in the middle of an escape sequence or word, so `seen` has to remember
    // earlier pieces itself. The view is valid only during the call.
    if (seen(std::string_view(buffer, static_cast<size_t>(got)))) return true;
  }
}

void PtyProgram::Terminate() {
  terminated_ = true;
  ::kill(child_, SIGTERM);
}

bool PtyProgram::Finish() {
  // A callback that stays false drains the terminal; a child blocked on a full terminal could not
  // exit.
  ReadUntil([](std::string_view) { return false; });
  int status = 0;
  while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  child_ = -1;
  // After Terminate, a handler that exits with 128 + 15 = 143 counts as success, as does death by
  // the signal itself.
  if (WIFEXITED(status)) {
    return WEXITSTATUS(status) == 0 ||
           (terminated_ && WEXITSTATUS(status) == 128 + SIGTERM);
  }
  return terminated_ && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
}

}  // namespace vorplex::bench
