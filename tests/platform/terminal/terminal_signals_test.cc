// The real program ended from outside, by a signal or by its window
// closing, in the middle of a diskette scan and at the drive's retry
// prompt: the terminal gets its settings back, every file is whole, the
// diskette is in whole or not at all, and the next run goes on from there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "catalog/records.h"
#include "support/test_program.h"
#include "support/tmux_pane.h"

namespace vorplex::testing {
namespace {

// So many files that the scan lasts far longer than the few milliseconds
// between its first record and the test stopping the program.
constexpr int kDriveFiles = 20000;

enum class Where { kScan, kRetryPrompt };
// Ended by a signal, by closing its window, or given up with Esc at the
// retry prompt and ended from the menu.
enum class How { kSignal, kWindowClosed, kGivenUp };

struct EndCase {
  const char* name;
  Where where;
  How how;
  int signal;  // for How::kSignal
};

void MakeFiles(const std::string& folder, int count) {
  std::filesystem::create_directories(folder);
  for (int i = 1; i <= count; ++i) {
    std::ofstream(folder + "/F" + std::to_string(i) + ".TXT");
  }
}

// Whether process `id` is stopped by a signal.
bool ProcessStopped(const std::string& id) {
  std::string stat = ReadText("/proc/" + id + "/stat");
  size_t end = stat.rfind(')');
  return end != std::string::npos && end + 2 < stat.size() &&
         stat[end + 2] == 'T';
}

class TerminalEnds : public ::testing::TestWithParam<EndCase> {
 protected:
  void SetUp() override {
    if (!TmuxIsInstalled()) GTEST_SKIP() << "tmux is not installed";
  }
  std::string Data(const std::string& name) const {
    return folder.PathOf(name);
  }
  TempFolder folder;
  std::string drive = folder.PathOf("drive");
};

TEST_P(TerminalEnds, LeavesTheTerminalAndTheFilesSound) {
  const EndCase& end = GetParam();
  std::string catalogue_before;
  std::string log_before;
  if (end.where == Where::kScan) {
    MakeFiles(drive, kDriveFiles);
  } else {
    // An earlier catalogue of disk 5; the drive's path does not exist yet.
    catalogue_before = CatalogBytes({MakeRecord("A.COM", 5, "ONE"),
                                     MakeRecord("B.EXE", 5, "TWO"),
                                     MakeRecord("C.TXT", 5, "THREE")});
    log_before = std::string("A\5\0\1\0A\5\0\2\0A\5\0\3\0", 15);
    std::ofstream(Data("VORPLEX.DBF"), std::ios::binary) << catalogue_before;
    std::ofstream(Data("VORPLEX.OVL"), std::ios::binary) << log_before;
  }
  {
    TmuxPane pane(folder.path());
    pane.Setenv("VORPLEX_DRIVE_A", drive);
    pane.Start("xterm");
    ASSERT_TRUE(Eventually([&] { return MenuIsUp(pane); })) << pane.PlainText();
    const std::string program = pane.ProgramId();
    ASSERT_FALSE(program.empty());

    // During a scan: disk 1 on drive A:, an empty catalogue confirmed as a
    // new one. At the retry prompt: disk 5 again, whose records the purge
    // has left out of its copy by then.
    pane.Literal(end.where == Where::kScan ? "2\r1\rA\rY\r" : "2\r5\rA\r");
    const auto id = static_cast<pid_t>(std::stol(program));
    if (end.where == Where::kScan) {
      // Stopped as soon as the copy with the diskette's records is begun
      // (or, on a quick machine, once it has taken the catalogue's place);
      // stopped, the program takes the signal the moment it goes on.
      ASSERT_TRUE(Eventually(
          [&] {
            return std::filesystem::exists(Data("TEMP.DBF")) ||
                   FileSize(Data("VORPLEX.DBF")) > 0;
          },
          std::chrono::milliseconds(1)));
      ASSERT_EQ(kill(id, SIGSTOP), 0);
      ASSERT_TRUE(Eventually([&] { return ProcessStopped(program); }));
    } else {
      ASSERT_TRUE(Eventually([&] {
        return pane.Shows("The drive you named is unavailable.") &&
               pane.Shows("<ESC> TO QUIT OR <R>ETRY");
      })) << pane.PlainText();
    }
    if (end.how == How::kSignal) {
      ASSERT_EQ(kill(id, end.signal), 0);
    } else if (end.how == How::kGivenUp) {
      pane.Keys("Escape");
      ASSERT_TRUE(Eventually([&] { return MenuIsUp(pane); }))
          << pane.PlainText();
      pane.Line("6");
    } else {
      // A program stopped in its scan takes the hang-up as it goes on.
      pane.Tmux("kill-pane");
      ASSERT_TRUE(
          Eventually([&] { return !pane.Tmux("has-session").empty(); }));
    }
    if (end.where == Where::kScan) kill(id, SIGCONT);  // gone already is fine
    ASSERT_TRUE(Eventually([&] { return ProcessEnded(program); }));

    if (end.how != How::kWindowClosed) {
      ASSERT_TRUE(Eventually([&] { return pane.Ended(); }));
      EXPECT_EQ(pane.Status(),
                std::to_string(end.how == How::kSignal ? 128 + end.signal : 0) +
                    "\n");
      EXPECT_TRUE(HasSetting(pane.Stty(), "echo")) << pane.Stty();
      EXPECT_TRUE(HasSetting(pane.Stty(), "icanon")) << pane.Stty();
      EXPECT_TRUE(HasSetting(pane.Stty(), "isig")) << pane.Stty();
      EXPECT_EQ(pane.Query("#{cursor_flag}"), "1");
    }
  }

  long catalogue = FileSize(Data("VORPLEX.DBF"));
  long log = FileSize(Data("VORPLEX.OVL"));
  EXPECT_EQ(catalogue % kCatalogRecordLength, 0) << catalogue;
  EXPECT_EQ(log % kAddLogRecordLength, 0) << log;
  if (end.where == Where::kScan) {
    // The diskette went in whole, with the re-sort flag, or not at all.
    const bool added_whole = catalogue == kDriveFiles * kCatalogRecordLength;
    EXPECT_TRUE(catalogue == 0 || added_whole) << catalogue;
    if (added_whole) {
      EXPECT_TRUE(std::filesystem::exists(Data("NEWFILE.NTX")));
    } else {
      EXPECT_EQ(log, 0);
    }
  } else {
    EXPECT_FALSE(std::filesystem::exists(Data("NEWFILE.NTX")));
    EXPECT_EQ(ReadText(Data("VORPLEX.DBF")), catalogue_before);
    EXPECT_EQ(ReadText(Data("VORPLEX.OVL")), log_before);
    MakeFiles(drive, 2);
  }

  // The ended run's process may show as ended a moment before its last
  // thread has let go of the folder's lock.
  ASSERT_TRUE(Eventually([&] {
    const int descriptor =
        ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
    const bool free = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    ::close(descriptor);
    return free;
  }));

  // The next run adds disk 1 again: what the ended run left of it goes, and
  // the whole diskette comes in once.
  TmuxPane pane(folder.path());
  pane.Setenv("VORPLEX_DRIVE_A", drive);
  pane.Start("xterm");
  ASSERT_TRUE(Eventually([&] { return MenuIsUp(pane); })) << pane.PlainText();
  // An empty catalogue is confirmed as a new one.
  pane.Literal(catalogue == 0 ? "2\r1\rA\rY\r" : "2\r1\rA\r");
  ASSERT_TRUE(Eventually([&] {
    return std::filesystem::exists(Data("NEWFILE.NTX")) && MenuIsUp(pane);
  })) << pane.PlainText();
  pane.Literal("6\r");
  ASSERT_TRUE(Eventually([&] { return pane.Ended(); }));
  EXPECT_EQ(pane.Status(), "0\n");

  const int others = end.where == Where::kScan ? 0 : 3;
  const int added = end.where == Where::kScan ? kDriveFiles : 2;
  std::string bytes = ReadText(Data("VORPLEX.DBF"));
  ASSERT_EQ(bytes.size(),
            static_cast<size_t>((others + added) * kCatalogRecordLength));
  int of_disk_one = 0;
  for (size_t at = 0; at < bytes.size(); at += kCatalogRecordLength) {
    CatalogImage image;
    std::copy_n(bytes.begin() + static_cast<long>(at), image.size(),
                image.begin());
    CatalogRecord record = CatalogRecord::Decode(image);
    EXPECT_FALSE(record.FileNameText().starts_with("XXXXXXXX"));
    if (record.disk_number == 1) ++of_disk_one;
  }
  EXPECT_EQ(of_disk_one, added);
  EXPECT_EQ(FileSize(Data("VORPLEX.OVL")) % kAddLogRecordLength, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalEnds,
    ::testing::Values(
        EndCase{"TermDuringScan", Where::kScan, How::kSignal, SIGTERM},
        EndCase{"HupDuringScan", Where::kScan, How::kSignal, SIGHUP},
        EndCase{"WindowClosedDuringScan", Where::kScan, How::kWindowClosed, 0},
        EndCase{"TermAtRetryPrompt", Where::kRetryPrompt, How::kSignal,
                SIGTERM},
        EndCase{"HupAtRetryPrompt", Where::kRetryPrompt, How::kSignal, SIGHUP},
        EndCase{"WindowClosedAtRetryPrompt", Where::kRetryPrompt,
                How::kWindowClosed, 0},
        EndCase{"GivenUpAtRetryPrompt", Where::kRetryPrompt, How::kGivenUp, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace vorplex::testing
