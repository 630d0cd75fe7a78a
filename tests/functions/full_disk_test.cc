// A data folder on a disk that really fills up: a small tmpfs mounted over
// the test's folder when the test may mount, a file size limit otherwise.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalog/records.h"
#include "functions/add_or_update_disk.h"
#include "functions/duplicate_finder.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

void Scan(Session& program) { ScanDiskette(program); }

constexpr char kFiller[] = "FILLER.BIN";

std::vector<CatalogRecord> Records(int count) {
  std::vector<CatalogRecord> records;
  for (int i = 0; i < count; ++i) {
    records.push_back(MakeRecord("Z" + std::to_string(count - i) + ".TXT", 9));
  }
  return records;
}

// Makes the data folder of `test` full once `files` are written in it:
// further growth of the catalogue's last page (and of any other file) finds
// no room. `fallback_limit` is the file size limit used where no tmpfs can
// be mounted.
class FullDisk {
 public:
  FullDisk(TestProgram& test, const std::map<std::string, std::string>& files,
           rlim_t fallback_limit)
      : folder_(test.folder.path()) {
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=64k") == 0;
    ::testing::Test::RecordProperty("full_disk",
                                    mounted_ ? "tmpfs" : "file size limit");
    for (const auto& [name, bytes] : files) test.WriteFile(name, bytes);
    if (mounted_) {
      // Fill every page left: the filler grows until the disk refuses.
      std::FILE* filler = std::fopen(test.folder.PathOf(kFiller).c_str(), "wb");
      std::setvbuf(filler, nullptr, _IONBF, 0);
      const std::string page(4096, 'f');
      while (std::fwrite(page.data(), 1, page.size(), filler) == page.size()) {
      }
      std::fputc('f', filler);
      std::fclose(filler);
    } else {
      ::getrlimit(RLIMIT_FSIZE, &saved_limit_);
      saved_handler_ = ::signal(SIGXFSZ, SIG_IGN);
      rlimit limit = saved_limit_;
      limit.rlim_cur = fallback_limit;
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
  }
  // Gives the room back, as a user who clears the disk does.
  void Free(TestProgram& test) {
    if (mounted_) {
      std::filesystem::remove(test.folder.PathOf(kFiller));
    } else if (!freed_) {
      ::setrlimit(RLIMIT_FSIZE, &saved_limit_);
      ::signal(SIGXFSZ, saved_handler_);
    }
    freed_ = true;
  }
  ~FullDisk() {
    if (mounted_) {
      ::umount2(folder_.c_str(), MNT_DETACH);
    } else if (!freed_) {
      ::setrlimit(RLIMIT_FSIZE, &saved_limit_);
      ::signal(SIGXFSZ, saved_handler_);
    }
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
  bool freed_ = false;
  rlimit saved_limit_{};
  sighandler_t saved_handler_ = SIG_DFL;
};

TEST(FullDisk, ScanShowsTheRetryPromptThenFailsAgainOnRetryUntilEsc) {
  TestProgram test;
  // 69 records end 25 bytes short of a page: the next one needs a new page.
  const std::vector<CatalogRecord> catalog = Records(69);
  FullDisk disk(test, {{kCatalogFile, CatalogBytes(catalog)}},
                69 * kCatalogRecordLength + 25);
  test.drives.listings['A'] = {"ONE.TXT", "TWO.TXT"};
  std::string first, second, prompt;
  test.terminal
      .Then([&] {
        first = test.Text(12, 20, 58);
        prompt = test.Text(14, 25, 48);
      })
      .Type("R")
      .Then([&] { second = test.Text(12, 20, 58); })
      .Press(keys::kEsc);
  test.program.values().current_disk_number = 4;
  test.program.values().selected_drive = "A";

  RunResult result = test.Run(Scan);
  EXPECT_EQ(result.kind, RunResult::kReturned);
  EXPECT_EQ(first, "There is no room remaining on the disk.");
  EXPECT_EQ(prompt, "<ESC> TO QUIT OR <R>ETRY");
  EXPECT_EQ(second, first);  // the retry meets a closed file: 52
  for (int number = 1; number <= 6; ++number) {
    EXPECT_FALSE(test.program.files().IsOpen(number));
  }
  EXPECT_FALSE(test.FileExists(kResortFlagFile));
  // Nothing of the diskette went in, and no partial copy holds the room.
  EXPECT_EQ(test.ReadFile(kCatalogFile), CatalogBytes(catalog));
  EXPECT_FALSE(test.FileExists(kCompactionFile));

  // With room again the next scan adds its records after the old ones.
  disk.Free(test);
  EXPECT_EQ(test.Run(Scan).kind, RunResult::kReturned);
  std::vector<CatalogRecord> after = catalog;
  after.push_back(MakeRecord("ONE.TXT", 4));
  after.push_back(MakeRecord("TWO.TXT", 4));
  EXPECT_EQ(test.ReadCatalog(), after);
  EXPECT_TRUE(test.FileExists(kResortFlagFile));
}

TEST(FullDisk, SortReportsTheFullDiskAndKeepsTheCatalogueWhole) {
  TestProgram test;
  const std::vector<CatalogRecord> catalog = Records(200);  // three pages
  FullDisk disk(test,
                {{kCatalogFile, CatalogBytes(catalog)},
                 {kResortFlagFile, "NEW         "}},
                100 * kCatalogRecordLength);
  test.terminal.Line("N").Type("k");

  RunResult result = test.Run(DuplicateFinder);
  EXPECT_EQ(result.kind, RunResult::kExited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(test.Row(1).substr(0, 39),
            "There is no room remaining on the disk.");
  EXPECT_NE(test.Row(3).find("was error # 61"), std::string::npos)
      << test.Row(3);
  EXPECT_EQ(test.ReadFile(kCatalogFile), CatalogBytes(catalog));
  EXPECT_TRUE(test.FileExists(kResortFlagFile));
  EXPECT_FALSE(test.FileExists(kSortOutputFile));

  // The next run, with room, sorts and replaces.
  disk.Free(test);
  TestProgram next;
  next.WriteFile(kCatalogFile, test.ReadFile(kCatalogFile));
  next.WriteFile(kResortFlagFile, test.ReadFile(kResortFlagFile));
  next.terminal.Line("N").Type("k");
  EXPECT_EQ(next.Run(DuplicateFinder).kind, RunResult::kReturned);
  std::vector<CatalogRecord> sorted = next.ReadCatalog();
  ASSERT_EQ(sorted.size(), catalog.size());
  EXPECT_EQ(sorted.front().FileNameText(), "Z1.TXT      ");
  EXPECT_FALSE(next.FileExists(kResortFlagFile));
}

}  // namespace
}  // namespace vorplex::testing
