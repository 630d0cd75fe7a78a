#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/host_files.h"
#include "support/test_program.h"
#include "support/tmux_pane.h"

namespace vorplex::testing {
namespace {

long OpenDescriptors() {
  long count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The children of this process that end within a minute, reaped: their
// exit statuses, until none is left.
std::vector<int> EndedChildren() {
  std::vector<int> statuses;
  for (int tries = 0; tries < 60000; ++tries) {
    int status = 0;
    const pid_t child = ::waitpid(-1, &status, WNOHANG);
    if (child < 0) break;  // no child left
    if (child > 0) {
      statuses.push_back(status);
    } else {
      ::usleep(1000);
    }
  }
  return statuses;
}

// Whatever stood under the name, the new file takes it, nothing outside the
// folder changes and no descriptor of the program's stays open. A large
// file replaced is closed last by a child of its own, which ends of itself;
// a small one by the program at once.
TEST(PosixHostFilesRename, ReplacesWhatStandsUnderTheNameAndClosesIt) {
  enum class Standing {
    kNothing,
    kFile,
    kLargeFile,
    kLinkOut,
    kFifo,
    kFileTwice
  };
  ASSERT_TRUE(EndedChildren().empty());
  for (Standing standing :
       {Standing::kNothing, Standing::kFile, Standing::kLargeFile,
        Standing::kLinkOut, Standing::kFifo, Standing::kFileTwice}) {
    SCOPED_TRACE(static_cast<int>(standing));
    TempFolder folder;
    TempFolder outside;
    const std::string target = outside.PathOf("kept.txt");
    WriteText(target, "outside");
    const std::string to = folder.PathOf("VORPLEX.DBF");
    switch (standing) {
      case Standing::kNothing:
        break;
      case Standing::kFile:
      case Standing::kFileTwice:
        WriteText(to, std::string(100000, 'o'));
        break;
      case Standing::kLargeFile:
        WriteText(to, "o");
        std::filesystem::resize_file(to, uintmax_t{17} << 20);
        break;
      case Standing::kLinkOut:
        std::filesystem::create_symlink(target, to);
        break;
      case Standing::kFifo:
        ASSERT_EQ(::mkfifo(to.c_str(), 0600), 0);
        break;
    }
    const long before = OpenDescriptors();
    {
      std::unique_ptr<HostFiles> files = MakePosixHostFiles(folder.path());
      WriteText(folder.PathOf("SORTDATA.DAT"), "sorted");
      files->Rename("SORTDATA.DAT", "VORPLEX.DBF");
      if (standing == Standing::kFileTwice) {
        WriteText(folder.PathOf("TEMP.DBF"), "compacted");
        files->Rename("TEMP.DBF", "VORPLEX.DBF");
      }
      EXPECT_EQ(OpenDescriptors(), before);
    }
    EXPECT_EQ(OpenDescriptors(), before);
    const std::vector<int> ended = EndedChildren();
    if (standing == Standing::kLargeFile) {
      ASSERT_EQ(ended.size(), 1u);
      EXPECT_TRUE(WIFEXITED(ended[0]) && WEXITSTATUS(ended[0]) == 0);
    } else {
      EXPECT_TRUE(ended.empty());
    }
    EXPECT_FALSE(std::filesystem::is_symlink(to));
    EXPECT_EQ(ReadText(to),
              standing == Standing::kFileTwice ? "compacted" : "sorted");
    EXPECT_FALSE(std::filesystem::exists(folder.PathOf("SORTDATA.DAT")));
    EXPECT_EQ(ReadText(target), "outside");
  }
}

}  // namespace
}  // namespace vorplex::testing
