/*
 * Checks that a data folder has one holder at a time and that a refused taker learns which process
 * holds it. The lock is tried within one process, across a fork and between two real copies of the
 * program. FlockHolder, which finds the holder in the text of a lock table, is tested on its own
 * with made-up lines.
 */
#include "platform/files/folder_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/test_program.h"
#include "support/tmux_pane.h"

namespace vorplex::testing {
namespace {

// Both takers are this one process, so the lock must belong to the open lock object and not to the
// process, and the message names our own id.
TEST(FolderLock, ASecondTakerIsRefusedAndToldTheHolder) {
  TempFolder folder;
  std::string error;
  auto first = FolderLock::Take(folder.path(), error);
  ASSERT_NE(first, nullptr) << error;
  EXPECT_EQ(FolderLock::Take(folder.path(), error), nullptr);
  EXPECT_EQ(error, "the data folder " + folder.path() +
                       " is in use by another copy (process " +
                       std::to_string(::getpid()) + ")");
  first.reset();
  EXPECT_NE(FolderLock::Take(folder.path(), error), nullptr) << error;
}

TEST(FolderLock, AKilledHolderLeavesTheFolderFree) {
  TempFolder folder;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child reports through the pipe whether it got the lock, then holds it until killed. It
  // never returns into the test, so it neither runs later tests nor removes the folder.
  if (child == 0) {
    std::string child_error;
    auto lock = FolderLock::Take(folder.path(), child_error);
    char byte = lock ? 'y' : 'n';
    (void)!::write(ready[1], &byte, 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  std::string error;
  EXPECT_EQ(FolderLock::Take(folder.path(), error), nullptr);
  EXPECT_NE(error.find("(process " + std::to_string(child) + ")"),
            std::string::npos)
      << error;
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  // The child has been reaped by now, so its descriptors are closed; kill alone would only have
  // sent the signal.
  EXPECT_NE(FolderLock::Take(folder.path(), error), nullptr) << error;
}

TEST(FolderLock, AFolderThatCannotBeOpenedIsSaidPlainly) {
  std::string error;
  EXPECT_EQ(FolderLock::Take("/nonexistent-folder/for-the-lock", error),
            nullptr);
  EXPECT_EQ(error,
            "cannot open the data folder /nonexistent-folder/for-the-lock: "
            "No such file or directory");
}

TEST(FlockHolder, FindsTheHolderOfTheFolderOnly) {
  const unsigned long device = makedev(0x103, 0x2a);
  const std::string table =
      "1: POSIX  ADVISORY  WRITE 11 103:2a:77 0 EOF\n"
      "2: FLOCK  ADVISORY  WRITE 22 103:2a:78 0 EOF\n"
      "3: FLOCK  ADVISORY  WRITE 33 103:2a:77 0 EOF\n"
      "3: -> FLOCK  ADVISORY  WRITE 44 103:2a:77 0 EOF\n";
  EXPECT_EQ(FlockHolder(table, device, 77), 33);
  EXPECT_EQ(FlockHolder(table, device, 78), 22);
  EXPECT_EQ(FlockHolder(table, makedev(0x103, 0x2b), 77), 0);
  EXPECT_EQ(FlockHolder("4: FLOCK  ADVISORY  WRITE 55 00:2a:9 0 EOF\n",
                        makedev(0, 0x2a), 9),
            55);
  EXPECT_EQ(FlockHolder("", device, 77), 0);
}

// Two real copies of the program: the second ends at once with a plain line
// and a non-zero status, and the first goes on.
TEST(FolderLock, ASecondProgramInTheSameFolderEndsBeforeDrawing) {
  if (!TmuxIsInstalled()) GTEST_SKIP() << "tmux is not installed";
  TempFolder folder;
  TmuxPane pane(folder.path());
  pane.Start("xterm");
  // The first copy must be up before the second starts, or either could win the lock.
  ASSERT_TRUE(Eventually([&] { return MenuIsUp(pane); })) << pane.PlainText();
  // The menu gets a terminal of its own, so that without the lock it would
  // draw and wait (ended by the timeout).
  const std::string in_folder = "cd " + Quoted(folder.path()) + " && ";
  // The pseudo-terminal made by script turns the newline into "\r\n", and -e passes on the
  // program's exit status. The echo runs outside it and ends in a plain "\n".
  const std::string menu =
      Output(in_folder + "timeout 10 script -qec " + Quoted(VORPLEX_BINARY) +
             " /dev/null </dev/null; echo \"status $?\"");
  const std::string line =
      "vorplex: the data folder . is in use by another copy (process " +
      pane.ProgramId() + ")";
  EXPECT_EQ(menu, line + "\r\nstatus 1\n");
  // These commands exit with 2 where the menu exits with 1; standard error is merged in so that
  // the message is compared too.
  for (const char* command :
       {" list", " find X", " add x.img", " duplicates"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(Output(in_folder + Quoted(VORPLEX_BINARY) + command +
                     " </dev/null 2>&1; echo \"status $?\""),
              line + "\nstatus 2\n");
  }
  // The refused copies must leave the first one working, so it still has to take a menu choice and
  // end with status 0.
  EXPECT_TRUE(MenuIsUp(pane));
  pane.Literal("6");
  pane.Keys("Enter");
  ASSERT_TRUE(Eventually([&] { return pane.Ended(); }));
  EXPECT_EQ(pane.Status(), "0\n");
}

}  // namespace
}  // namespace vorplex::testing
