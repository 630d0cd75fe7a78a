/*
 * Starts a tool with posix_spawnp and waits for it, either gathering its standard output from a
 * pipe or letting it write straight to a file. Both entry points first put their own redirection
 * into a Spawn; Start then adds what they share: input, folder and environment. The child carries
 * out these actions in the order they were added, so a relative output path is resolved before the
 * change of folder. AwaitSuccess closes both paths by turning a bad end into an exception.
 */
#include "process_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace vorplex::bench {
namespace {

// The caller's environment with LC_ALL=C in front, so that the tools compare
// and search bytes.
std::vector<char*> ToolEnvironment(std::string& locale) {
  // The result holds bare pointers, so `locale` stays with the caller and must live, unchanged,
  // until the spawn call is over.
  locale = "LC_ALL=C";
  std::vector<char*> environment = {locale.data()};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // An inherited LC_ALL is left out, as a second entry of that name could win over the one in
    // front.
    if (std::strncmp(*entry, "LC_ALL=", 7) != 0) environment.push_back(*entry);
  }
  environment.push_back(nullptr);
  return environment;
}

class Spawn {
 public:
  Spawn() { posix_spawn_file_actions_init(&actions_); }
  ~Spawn() { posix_spawn_file_actions_destroy(&actions_); }
  Spawn(const Spawn&) = delete;
  Spawn& operator=(const Spawn&) = delete;

  posix_spawn_file_actions_t* actions() { return &actions_; }

  pid_t Start(const std::vector<std::string>& argv, const std::string& folder) {
    std::vector<char*> arguments;
    for (const std::string& argument : argv) {
      arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    std::string locale;
    std::vector<char*> environment = ToolEnvironment(locale);
    posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null",
                                     O_RDONLY, 0);
    if (!folder.empty()) {
      posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str());
    }
    pid_t child = -1;
    // The error number is the return value here; errno is not the place to look.
    int error = posix_spawnp(&child, arguments[0], &actions_, nullptr,
                             arguments.data(), environment.data());
    if (error != 0) {
      throw std::runtime_error("cannot start " + argv[0] + ": " +
                               std::strerror(error));
    }
    return child;
  }

 private:
  posix_spawn_file_actions_t actions_;
};

void AwaitSuccess(pid_t child, const std::vector<std::string>& argv,
                  int most_status) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Death by a signal fails whatever `most_status` is. With `most_status` 1, status 1 passes and 2
  // throws.
  if (!WIFEXITED(status) || WEXITSTATUS(status) > most_status) {
    throw std::runtime_error(argv[0] + " failed");
  }
}

}  // namespace

std::string RunProcess(const std::vector<std::string>& argv, int most_status,
                       const std::string& folder) {
  int pipe_ends[2];
  // Close-on-exec keeps the tool from inheriting the pipe's two descriptors; the copy that dup2
  // makes as its standard output lacks the flag and stays open.
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  Spawn spawn;
  posix_spawn_file_actions_adddup2(spawn.actions(), pipe_ends[1],
                                   STDOUT_FILENO);
  pid_t child;
  try {
    child = spawn.Start(argv, folder);
  } catch (...) {
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    throw;
  }
  ::close(pipe_ends[1]);
  std::string output;
  char buffer[65536];
  // Read to the end before waiting: a tool blocked on a full pipe would never exit. The end shows
  // up because the parent has closed its own write end.
  for (;;) {
    ssize_t got = ::read(pipe_ends[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    output.append(buffer, static_cast<size_t>(got));
  }
  ::close(pipe_ends[0]);
  AwaitSuccess(child, argv, most_status);
  return output;
}

void RunProcessInto(const std::vector<std::string>& argv,
                    const std::string& output_path, const std::string& folder) {
  Spawn spawn;
  posix_spawn_file_actions_addopen(spawn.actions(), STDOUT_FILENO,
                                   output_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  AwaitSuccess(spawn.Start(argv, folder), argv, 0);
}

}  // namespace vorplex::bench
