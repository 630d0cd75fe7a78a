/*
 * Checks which handler answers a numbered error raised inside an operation, and what Attempt does
 * with the answer. The tests arm a drive handler, a program-wide handler or both on one Traps
 * object, raise errors through Attempt, and compare the order of calls with the expected one. An
 * idle drive handler goes first, a SkipGuard comes before both, and an error that nobody may
 * answer ends the program with status 255.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "platform/base/numbered_error.h"
#include "shell/traps.h"

namespace vorplex {
namespace {

// Which trap took which error, in order.
struct Log {
  std::vector<std::string> entries;
  // The handler holds a pointer to this log, so the log must not move or die while the handler can
  // still be called.
  TrapHandler Trap(const std::string& name, TrapAnswer answer) {
    return [this, name, answer](int number) {
      entries.push_back(name + " " + std::to_string(number));
      return answer;
    };
  }
};

// A result of -1 means that Attempt came back, so the error was skipped; otherwise it is the
// status carried by the ProgramExit.
int ExitStatus(Traps& traps, int number) {
  try {
    traps.Attempt([number] { RaiseError(number); });
  } catch (const ProgramExit& exit) {
    return exit.status();
  }
  return -1;
}

TEST(Traps, TheDriveTrapTakesErrorsBeforeTheProgramWideOne) {
  Traps traps;
  Log log;
  traps.ArmFatal(log.Trap("fatal", TrapAnswer::kSkip));
  traps.Attempt([] { RaiseError(61); });
  traps.ArmDrive(log.Trap("drive", TrapAnswer::kSkip));
  traps.Attempt([] { RaiseError(71); });
  traps.DisarmDrive();
  traps.Attempt([] { RaiseError(57); });

  EXPECT_EQ(log.entries,
            (std::vector<std::string>{"fatal 61", "drive 71", "fatal 57"}));
}

TEST(Traps, RetryRunsTheOperationAgainAndSkipYieldsANeutralValue) {
  Traps traps;
  int answers = 0;
  // The count runs on over both operations: the first two errors get a retry, the third, raised by
  // the string operation below, gets a skip.
  traps.ArmFatal([&](int) {
    return ++answers < 3 ? TrapAnswer::kRetry : TrapAnswer::kSkip;
  });
  int attempts = 0;
  int value = traps.Attempt([&] {
    ++attempts;
    if (attempts < 3) RaiseError(57);
    return 42;
  });
  EXPECT_EQ(value, 42);
  EXPECT_EQ(attempts, 3);

  // This lambda never returns a value, so its declared return type alone settles which neutral
  // value a skip yields.
  std::string text = traps.Attempt([]() -> std::string { RaiseError(57); });
  EXPECT_EQ(text, "");
  EXPECT_EQ(answers, 3);
}

TEST(Traps, AnErrorInsideTheDriveTrapGoesToTheProgramWideTrap) {
  Traps traps;
  Log log;
  traps.ArmFatal(log.Trap("fatal", TrapAnswer::kSkip));
  traps.ArmDrive([&](int number) {
    log.entries.push_back("drive " + std::to_string(number));
    traps.Attempt([] { RaiseError(24); });
    return TrapAnswer::kSkip;
  });
  traps.Attempt([] { RaiseError(71); });
  // Idle again, the drive trap takes the next error itself.
  traps.Attempt([] { RaiseError(68); });

  EXPECT_EQ(log.entries, (std::vector<std::string>{"drive 71", "fatal 24",
                                                   "drive 68", "fatal 24"}));
}

TEST(Traps, OnlyASkipGuardAnswersWhileTheProgramWideTrapRuns) {
  Traps traps;
  Log log;
  int inner_status = -1;
  bool guarded_went_on = false;
  traps.ArmFatal([&](int number) {
    log.entries.push_back("fatal " + std::to_string(number));
    {
      Traps::SkipGuard guard(traps);
      traps.Attempt([] { RaiseError(57); });
      guarded_went_on = true;
    }
    // An idle drive trap does not take it either.
    traps.ArmDrive(log.Trap("drive", TrapAnswer::kSkip));
    // The guard is gone by now. ExitStatus catches the ProgramExit inside the handler, so the
    // handler can still answer error 61 with a skip.
    inner_status = ExitStatus(traps, 5);
    return TrapAnswer::kSkip;
  });
  traps.Attempt([] { RaiseError(61); });

  EXPECT_TRUE(guarded_went_on);
  EXPECT_EQ(inner_status, 255);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"fatal 61"}));
}

TEST(Traps, AnErrorWithNoTrapArmedEndsWith255AfterTheNotice) {
  Traps traps;
  std::vector<int> noticed;
  traps.set_unhandled_notice([&](int number) { noticed.push_back(number); });

  EXPECT_EQ(ExitStatus(traps, 72), 255);
  EXPECT_EQ(noticed, std::vector<int>{72});
}

// A failed allocation is error 7 to the trap in force: inside an operation
// at once, outside every operation once the step has ended.
TEST(Traps, LackOfMemoryIsErrorSevenToTheTrapInForce) {
  Traps traps;
  Log log;
  traps.ArmFatal(log.Trap("fatal", TrapAnswer::kSkip));
  int value = traps.Attempt([]() -> int { throw std::bad_alloc(); });
  traps.ArmDrive(log.Trap("drive", TrapAnswer::kSkip));
  // This exception derives from std::bad_alloc, so it counts as error 7 too.
  traps.Attempt([] { throw std::bad_array_new_length(); });
  traps.DisarmDrive();
  bool step_went_on = false;
  traps.RunStep([&] {
    throw std::bad_alloc();
    step_went_on = true;
  });
  // An error answered inside the step is logged once; the end of the step adds no second entry.
  traps.RunStep([&] { traps.Attempt([] { RaiseError(61); }); });

  EXPECT_EQ(value, 0);
  EXPECT_FALSE(step_went_on);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"fatal 7", "drive 7",
                                                   "fatal 7", "fatal 61"}));
}

TEST(Traps, ASkipGuardSkipsEveryErrorWithoutAskingATrap) {
  Traps traps;
  Log log;
  // The operation below fails on every attempt, so a trap that was asked and answered retry would
  // keep it running forever.
  traps.ArmFatal(log.Trap("fatal", TrapAnswer::kRetry));
  traps.ArmDrive(log.Trap("drive", TrapAnswer::kRetry));
  int attempts = 0;
  {
    Traps::SkipGuard guard(traps);
    traps.Attempt([&] {
      ++attempts;
      RaiseError(61);
    });
  }
  EXPECT_EQ(attempts, 1);
  EXPECT_TRUE(log.entries.empty());
}

}  // namespace
}  // namespace vorplex
