#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "platform/files/host_files.h"
#include "support/no_threads_to_spare.h"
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

// The replaced file is closed apart from the caller, or by the caller
// where no thread can start; whatever stood under the name, the new file
// takes it, nothing outside the folder changes and no descriptor stays open
// once the files are gone.
TEST(PosixHostFilesRename, ReplacesWhatStandsUnderTheNameAndClosesIt) {
  enum class Standing { kNothing, kFile, kLinkOut, kFifo, kFileTwice };
  for (const bool threads_to_spare : {true, false})
    for (Standing standing :
         {Standing::kNothing, Standing::kFile, Standing::kLinkOut,
          Standing::kFifo, Standing::kFileTwice}) {
      SCOPED_TRACE(static_cast<int>(standing));
      SCOPED_TRACE(threads_to_spare ? "threads to spare"
                                    : "no thread to spare");
      std::optional<NoThreadsToSpare> no_threads;
      if (!threads_to_spare) no_threads.emplace();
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
      }
      EXPECT_EQ(OpenDescriptors(), before);
      EXPECT_FALSE(std::filesystem::is_symlink(to));
      EXPECT_EQ(ReadText(to),
                standing == Standing::kFileTwice ? "compacted" : "sorted");
      EXPECT_FALSE(std::filesystem::exists(folder.PathOf("SORTDATA.DAT")));
      EXPECT_EQ(ReadText(target), "outside");
    }
}

}  // namespace
}  // namespace vorplex::testing
