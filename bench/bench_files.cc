/*
 * Moves whole files between memory and disk and runs shell commands for the benchmarks. A failure
 * to write or to run throws, while a failed read gives an empty or shorter string, so only the
 * content tells a caller of it.
 */
#include "bench_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace vorplex::bench {

void WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file that did not open leaves the stream failed too, so this test covers both.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadWhole(const std::string& path) {
  std::string content;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return content;
  struct stat info;
  if (::fstat(fd, &info) == 0)
    content.resize(static_cast<size_t>(info.st_size));
  size_t have = 0;
  while (have < content.size()) {
    ssize_t got = ::read(fd, content.data() + have, content.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    have += static_cast<size_t>(got);
  }
  ::close(fd);
  // Cuts off the zero bytes the first resize left where the file ended early or a read failed.
  content.resize(have);
  return content;
}

std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  char buffer[65536];
  size_t got;
  // The output is read to its end before pclose, since a command still writing to a closed pipe
  // could be ended by SIGPIPE.
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    output.append(buffer, got);
  }
  int status = ::pclose(pipe);
  // grep -c ends with 1 when it counts nothing, which is still an answer.
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
    throw std::runtime_error("failed: " + command);
  }
  return output;
}

bool HaveCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace vorplex::bench
