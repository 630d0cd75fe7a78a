/*
 * Checks how numbered errors are answered: by the program-wide trap, by the retry prompt that a
 * DriveRetryScope arms around disk work, and by the stop that ends the program. Keys and actions
 * are queued on the test terminal first; then a step raises its error inside Attempt, and a
 * handler that waits takes them from the queue. The tests compare the run result, screen rows,
 * open files and attempt count. The two traps are layered: an error raised during the retry prompt
 * goes to the program-wide trap, and one raised during that trap's report is skipped.
 */
#include "shell/error_handlers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "catalog/records.h"
#include "platform/base/numbered_error.h"
#include "support/fault_injection_host_files.h"
#include "support/test_program.h"

namespace vorplex::testing {
namespace {

constexpr char kUnexpected[] = "An unexpected FATAL error has occurred.";
constexpr uint8_t kBlinkingRedOnBlue = 0x94;
constexpr uint8_t kWhiteOnBlue = 0x17;

// The text must fit the row: a longer one would wrap the unsigned subtraction to a huge count and
// make the string constructor throw.
std::string Padded(const std::string& text) {
  return text + std::string(kScreenColumns - text.size(), ' ');
}

// A stand-in step: one operation that fails with `number` the first
// `failures` times it is attempted, and a mark that the step went on.
struct FailingStep {
  // The order of the fields matters, as tests fill them by braces: {71, 2, true} fails twice with
  // 71 inside a drive trap.
  int number;
  int failures = 1;
  bool arm_drive_trap = false;
  int attempts = 0;
  bool went_on = false;

  void operator()(Session& program) {
    if (arm_drive_trap) {
      // The scope has to stay alive during the work. Leaving the block disarms the drive trap,
      // also when the handler leaves by an exception.
      DriveRetryScope scope(program);
      Work(program);
    } else {
      Work(program);
    }
  }

 private:
  void Work(Session& program) {
    // Opened outside Attempt, so a retry does not open it again. File 1 is what the tests look at
    // to see whether a handler closed the files.
    program.files().Open(1, kCatalogFile, kCatalogRecordLength);
    // Attempt runs the lambda again on a retry and returns normally on a skip. When the handler
    // quits the step or ends the program, control does not come back here and went_on stays false.
    program.traps().Attempt([&] {
      ++attempts;
      // With failures = 2, attempts 1 and 2 raise the error and attempt 3 succeeds.
      if (attempts <= failures) RaiseError(number);
    });
    went_on = true;
  }
};

// Compares whole rows, blanks included, so text left over from an earlier screen fails the check.
// The location in row 3 is expected as 0 whatever the error number.
void ExpectReport(const TestProgram& test, const std::string& message,
                  int number) {
  EXPECT_EQ(test.Row(1), Padded(message));
  EXPECT_EQ(test.Row(2),
            Padded("Contact Quennick and relay the following info:"));
  EXPECT_EQ(test.Row(3), Padded("Error occured at  0  and was error # " +
                                std::to_string(number) + " "));
  EXPECT_EQ(test.Row(4), Padded("Cannot continue."));
  EXPECT_EQ(test.Row(5), Padded(""));
  EXPECT_EQ(test.Row(6), Padded("Press any key to exit."));
}

// kEndsSilently and kSkips leave the screen and the queued key alone; the two report answers take
// the key. kReportThenStop differs from kReportThenEnd by the stop line in row 9. All but kSkips
// exit with status 0.
enum class FatalOutcome {
  kEndsSilently,
  kSkips,
  kReportThenEnd,
  kReportThenStop
};

struct FatalCase {
  int number;
  FatalOutcome outcome;
  const char* message;
};

constexpr FatalCase kFatalCases[] = {
    {52, FatalOutcome::kEndsSilently, ""},
    {53, FatalOutcome::kSkips, ""},
    {57, FatalOutcome::kReportThenEnd,
     "You should probably format the diskette."},
    {61, FatalOutcome::kReportThenEnd,
     "There is no room remaining on the disk."},
    {64, FatalOutcome::kReportThenEnd,
     "The drive name you specified was not correct."},
    {68, FatalOutcome::kReportThenEnd, "The drive you named is unavailable."},
    {71, FatalOutcome::kReportThenEnd,
     "The drive was not ready. Check the drive!"},
    {5, FatalOutcome::kReportThenStop, kUnexpected},
    {24, FatalOutcome::kReportThenStop, kUnexpected},
    {63, FatalOutcome::kReportThenStop, kUnexpected},
    {72, FatalOutcome::kReportThenStop, kUnexpected},
    {75, FatalOutcome::kReportThenStop, kUnexpected},
};

TEST(FatalErrorHandler, AnswersEachErrorNumber) {
  for (const FatalCase& c : kFatalCases) {
    SCOPED_TRACE(c.number);
    TestProgram test;
    // Text in row 20 shows whether the handler cleared the screen, and the queued key whether it
    // waited.
    test.program.console().PrintAt(20, 1, "BEFORE");
    test.terminal.Type("x");
    FailingStep step{c.number};
    // std::ref makes the run work on this very object, so attempts and went_on can be read
    // afterwards.
    RunResult result = test.Run(std::ref(step));

    EXPECT_EQ(test.program.values().last_error_number, c.number);
    // The step goes on after a skip; every other answer closes the files.
    EXPECT_EQ(test.program.files().IsOpen(1),
              c.outcome == FatalOutcome::kSkips);
    switch (c.outcome) {
      case FatalOutcome::kEndsSilently:
        EXPECT_EQ(result.kind, RunResult::kExited);
        EXPECT_EQ(result.status, 0);
        EXPECT_FALSE(step.went_on);
        EXPECT_EQ(test.Row(20), Padded("BEFORE"));
        EXPECT_EQ(test.terminal.keys_left(), 1u);
        break;
      case FatalOutcome::kSkips:
        EXPECT_EQ(result.kind, RunResult::kReturned);
        EXPECT_TRUE(step.went_on);
        EXPECT_EQ(step.attempts, 1);
        EXPECT_EQ(test.Row(20), Padded("BEFORE"));
        EXPECT_EQ(test.terminal.keys_left(), 1u);
        break;
      case FatalOutcome::kReportThenEnd:
        EXPECT_EQ(result.kind, RunResult::kExited);
        EXPECT_EQ(result.status, 0);
        EXPECT_FALSE(step.went_on);
        ExpectReport(test, c.message, c.number);
        EXPECT_EQ(test.Row(9), Padded(""));
        EXPECT_TRUE(test.terminal.exhausted());
        break;
      case FatalOutcome::kReportThenStop:
        EXPECT_EQ(result.kind, RunResult::kExited);
        EXPECT_EQ(result.status, 0);
        EXPECT_FALSE(step.went_on);
        ExpectReport(test, c.message, c.number);
        EXPECT_EQ(test.Row(8), Padded(""));
        // The report leaves the cursor in row 7 and the notice goes two rows below, to row 9.
        EXPECT_EQ(test.Row(9), Padded("STOP in FatalErrorHandler: error " +
                                      std::to_string(c.number) + " (" +
                                      ErrorName(c.number) + ")"));
        EXPECT_TRUE(test.terminal.exhausted());
        break;
    }
  }
}

TEST(ErrorReportScreen, ClearsInTheColoursInForceAndKeepsThemForItsText) {
  TestProgram test;
  test.program.console().SetColor(3, 1);
  test.program.console().PrintAt(24, 1, "OLD TEXT", false);
  test.terminal.Type("x");
  RunResult result = test.Run(FailingStep{61});

  ASSERT_EQ(result.kind, RunResult::kExited);
  ExpectReport(test, "There is no room remaining on the disk.", 61);
  for (int row = 1; row <= 24; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      // 0x13 is background 1 and foreground 3, as set above. ASSERT ends the test at the first
      // wrong cell instead of failing up to 1920 times.
      ASSERT_EQ(test.At(row, column).attribute, 0x13)
          << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(test.program.console().row(), 7);
}

TEST(ErrorReportScreen, TakesAKeyAlreadyTypedOutOfTheBuffer) {
  TestProgram test;
  test.terminal.TypeAhead("q");
  RunResult result = test.Run(FailingStep{57});

  EXPECT_EQ(result.kind, RunResult::kExited);
  EXPECT_TRUE(test.terminal.exhausted());
  EXPECT_TRUE(test.program.keyboard().empty());
}

TEST(ErrorReportScreen, SkipsAnErrorRaisedWhileItRuns) {
  TestProgram test;
  bool went_on = false;
  // The action runs when the report waits for its key, so error 57 arises while the handler is
  // still busy with 61. The inner Attempt returns, and neither the recorded number nor the report
  // changes.
  test.terminal
      .Then([&] {
        test.program.traps().Attempt([] { RaiseError(57); });
        went_on = true;
      })
      .Type("x");
  RunResult result = test.Run(FailingStep{61});

  EXPECT_TRUE(went_on);
  EXPECT_EQ(result.kind, RunResult::kExited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(test.program.values().last_error_number, 61);
  ExpectReport(test, "There is no room remaining on the disk.", 61);
}

TEST(Traps, AnErrorNoTrapCanTakeEndsWithItsNameAndStatus255) {
  TestProgram test;
  test.program.files().Open(1, kCatalogFile, kCatalogRecordLength);
  int status = -1;
  try {
    // Called without test.Run, so no trap has been armed and the test has to catch ProgramExit
    // itself. Status 255 tells this end from the 0 of an answered error.
    test.program.traps().Attempt([] { RaiseError(72); });
  } catch (const ProgramExit& exit) {
    status = exit.status();
  }
  EXPECT_EQ(status, 255);
  EXPECT_EQ(test.Row(2), Padded("Disk-media error"));
  EXPECT_FALSE(test.program.files().IsOpen(1));
}

TEST(MainMenu, ArmsTheProgramWideTrapOnEveryPass) {
  TestProgram test;
  // The menu takes one answer before the error is raised, so the trap has to be armed while it
  // waits for the next. The last key dismisses the report.
  test.terminal.Line("7")
      .Then([&] { test.program.traps().Attempt([] { RaiseError(68); }); })
      .Type("x");
  RunResult result = test.RunMenu();

  EXPECT_EQ(result.kind, RunResult::kExited);
  EXPECT_EQ(result.status, 0);
  ExpectReport(test, "The drive you named is unavailable.", 68);
}

// What the drive trap shows while it waits for its key.
struct PromptView {
  bool waited = false;
  std::string message;  // row 12, columns 20 to 64
  uint8_t message_attribute = 0;
  std::string prompt;  // row 14, columns 25 to 50
  uint8_t prompt_attribute = 0;
};

// The lambda keeps references, so test and view must outlive the run. It has to read the screen
// during the wait, because the handler blanks both lines once it has its answer.
std::function<void()> Capture(const TestProgram& test, PromptView& view) {
  return [&test, &view] {
    view.waited = true;
    view.message = test.Text(12, 20, 64);
    view.message_attribute = test.At(12, 20).attribute;
    view.prompt = test.Text(14, 25, 50);
    view.prompt_attribute = test.At(14, 25).attribute;
  };
}

// Pads to a screen field instead of a whole row; the text must not be longer than width. Columns
// 20 to 64 make 45, which the message for error 64 fills exactly.
std::string Field(const std::string& text, size_t width) {
  return text + std::string(width - text.size(), ' ');
}

TEST(DriveRetryHandler, ShowsTheMessageOfEachErrorNumber) {
  struct Case {
    int number;
    const char* message;
  };
  const Case cases[] = {
      {57, "You should probably format the diskette."},
      {61, "There is no room remaining on the disk."},
      {64, "The drive name you specified was not correct."},
      {68, "The drive you named is unavailable."},
      {71, "The drive was not ready. Check the drive!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    TestProgram test;
    PromptView view;
    test.terminal.Then(Capture(test, view)).Press(keys::kEsc);
    FailingStep step{c.number, 1, true};
    RunResult result = test.Run(std::ref(step));

    // Esc quits the step, not the program. The files are closed and the trap is disarmed, but the
    // message text is kept, for error 52 to show again.
    EXPECT_EQ(result.kind, RunResult::kStepQuit);
    EXPECT_FALSE(step.went_on);
    EXPECT_FALSE(test.program.files().IsOpen(1));
    EXPECT_FALSE(test.program.traps().drive_armed());
    EXPECT_EQ(test.program.values().drive_error_text, c.message);
    EXPECT_TRUE(view.waited);
    EXPECT_EQ(view.message, Field(c.message, 45));
    EXPECT_EQ(view.message_attribute, kBlinkingRedOnBlue);
    EXPECT_EQ(view.prompt, Field("<ESC> TO QUIT OR <R>ETRY", 26));
    EXPECT_EQ(view.prompt_attribute, kWhiteOnBlue);
    // Both lines are blanked, the whole message line included.
    EXPECT_EQ(test.Text(12, 20, 64), std::string(45, ' '));
    EXPECT_EQ(test.At(12, 64).attribute, kWhiteOnBlue);
    EXPECT_EQ(test.Text(14, 25, 50), std::string(26, ' '));
  }
}

TEST(DriveRetryHandler, Error52ShowsThePreviousMessageAgain) {
  const std::string previous = "The drive was not ready. Check the drive!";
  // Error 52 brings no text of its own and leaves drive_error_text as it was. With nothing kept,
  // the message line is blank and the prompt still appears.
  for (const std::string& kept : {previous, std::string()}) {
    SCOPED_TRACE(kept);
    TestProgram test;
    test.program.values().drive_error_text = kept;
    PromptView view;
    test.terminal.Then(Capture(test, view)).Press(keys::kEsc);
    RunResult result = test.Run(FailingStep{52, 1, true});

    EXPECT_EQ(result.kind, RunResult::kStepQuit);
    EXPECT_EQ(test.program.values().drive_error_text, kept);
    EXPECT_EQ(view.message, Field(kept, 45));
    EXPECT_EQ(view.prompt, Field("<ESC> TO QUIT OR <R>ETRY", 26));
  }
}

TEST(DriveRetryHandler, SkipsError53WithoutAWord) {
  TestProgram test;
  test.program.console().PrintAt(12, 20, "BEFORE");
  FailingStep step{53, 1, true};
  RunResult result = test.Run(std::ref(step));

  EXPECT_EQ(result.kind, RunResult::kReturned);
  EXPECT_TRUE(step.went_on);
  EXPECT_EQ(step.attempts, 1);
  EXPECT_EQ(test.Text(12, 20, 25), "BEFORE");
  EXPECT_FALSE(test.program.traps().drive_armed());
}

TEST(DriveRetryHandler, StopsOnOtherNumbersWithoutAMessageLine) {
  for (int number : {5, 72, 75}) {
    SCOPED_TRACE(number);
    TestProgram test;
    test.program.console().SetColor(3, 1);
    test.program.console().PrintAt(6, 30, "ADDING FILE A.TXT");
    FailingStep step{number, 1, true};
    RunResult result = test.Run(std::ref(step));

    EXPECT_EQ(result.kind, RunResult::kExited);
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(step.went_on);
    EXPECT_FALSE(test.program.files().IsOpen(1));
    // The text is stored even though it is not shown. No key is queued, because this path ends
    // without waiting for one.
    EXPECT_EQ(test.program.values().drive_error_text, kUnexpected);
    EXPECT_EQ(test.Text(12, 20, 64), std::string(45, ' '));
    EXPECT_EQ(test.Text(14, 25, 50), std::string(26, ' '));
    EXPECT_EQ(test.Row(9),
              Padded("STOP in DriveRetryHandler: error " +
                     std::to_string(number) + " (" + ErrorName(number) + ")"));
  }
}

TEST(DriveRetryHandler, AnswersThePromptKeys) {
  struct Case {
    const char* name;
    std::vector<PcKey> keys;
    bool retries;
  };
  // The special keys here, such as arrows, function keys and Alt+A, quit just as Esc does;
  // PcKey{0, 30} is one, with 0 in place of a character. The other plain keys are passed over, and
  // the prompt goes on waiting for R, r or Esc.
  const Case cases[] = {
      {"R", {keys::Char('R')}, true},
      {"r", {keys::Char('r')}, true},
      {"Esc", {keys::kEsc}, false},
      {"Up arrow", {keys::kUp}, false},
      {"F1", {keys::F(1)}, false},
      {"Alt+A", {PcKey{0, 30}}, false},
      {"Shift+F1", {PcKey{0, 84}}, false},
      {"Ctrl+Left", {keys::kCtrlLeft}, false},
      {"ignored keys, then R",
       {keys::Char('x'), keys::kEnter, keys::Char('q'), keys::Char('1'),
        keys::kTab, keys::Char('R')},
       true},
      {"ignored keys, then Esc",
       {keys::Char(' '), keys::Char('Y'), keys::kEsc},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestProgram test;
    for (PcKey key : c.keys) test.terminal.Press(key);
    FailingStep step{64, 1, true};
    RunResult result = test.Run(std::ref(step));

    EXPECT_TRUE(test.terminal.exhausted());
    EXPECT_TRUE(test.program.keyboard().empty());
    EXPECT_EQ(test.Text(12, 20, 64), std::string(45, ' '));
    EXPECT_EQ(test.Text(14, 25, 50), std::string(26, ' '));
    if (c.retries) {
      EXPECT_EQ(result.kind, RunResult::kReturned);
      EXPECT_EQ(step.attempts, 2);
      EXPECT_TRUE(step.went_on);
      EXPECT_TRUE(test.program.files().IsOpen(1));
    } else {
      EXPECT_EQ(result.kind, RunResult::kStepQuit);
      EXPECT_EQ(step.attempts, 1);
      EXPECT_FALSE(step.went_on);
      EXPECT_FALSE(test.program.files().IsOpen(1));
    }
  }
}

TEST(DriveRetryHandler, TakesEachNewFailureAfterARetry) {
  TestProgram test;
  std::vector<std::string> shown;
  auto capture = [&] { shown.push_back(test.Text(12, 20, 60)); };
  test.terminal.Then(capture).Type("R").Then(capture).Type("R");
  // The step fails twice and then succeeds, so the prompt comes up twice and each R answers one.
  FailingStep step{71, 2, true};
  RunResult result = test.Run(std::ref(step));

  EXPECT_EQ(result.kind, RunResult::kReturned);
  EXPECT_EQ(step.attempts, 3);
  EXPECT_EQ(shown, std::vector<std::string>(
                       2, "The drive was not ready. Check the drive!"));
}

TEST(DriveRetryHandler, SendsAnErrorRaisedWhileItWaitsToTheProgramWideTrap) {
  TestProgram test;
  test.terminal
      .Then([&] { test.program.traps().Attempt([] { RaiseError(61); }); })
      .Type("x");
  RunResult result = test.Run(FailingStep{71, 1, true});

  EXPECT_EQ(result.kind, RunResult::kExited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(test.program.values().last_error_number, 61);
  ExpectReport(test, "There is no room remaining on the disk.", 61);
}

// A full disk during a scan closes the catalogue, so that every retry
// meets 52 and shows the full-disk message again until Esc.
TEST(DriveRetryHandler, FullDiskThenBadFileNumberUntilEsc) {
  FaultInjectionHostFiles* faults = nullptr;
  TestProgram test(InjectFaults(faults));
  // The first write fails with ENOSPC after 20 bytes, part of one record, and those bytes stay in
  // the file. InjectFaults sets the pointer while test is built, so it cannot be used earlier.
  faults->FailCall(HostCall::kWrite, 1, ENOSPC, 20);
  std::vector<std::string> shown;
  auto capture = [&] { shown.push_back(test.Text(12, 20, 58)); };
  test.terminal.Then(capture)
      .Type("R")
      .Then(capture)
      .Type("r")
      .Then(capture)
      .Press(keys::kEsc);
  bool went_on = false;
  RunResult result = test.Run([&](Session& program) {
    DriveRetryScope scope(program);
    program.files().Open(1, kCatalogFile, kCatalogRecordLength);
    // A retry repeats this append alone, not the Open before it, so the file stays closed and the
    // step cannot recover.
    program.files().Append(1, MakeRecord("A.TXT", 1).Encode());
    went_on = true;
  });

  EXPECT_EQ(result.kind, RunResult::kStepQuit);
  EXPECT_FALSE(went_on);
  EXPECT_EQ(shown, std::vector<std::string>(
                       3, "There is no room remaining on the disk."));
  EXPECT_EQ(test.ReadFile(kCatalogFile).size(), 20u);
}

TEST(ErrorScreen, ClearsInTheColoursInForceAndFramesTheWordError) {
  TestProgram test;
  test.program.console().SetColor(3, 1);
  ErrorScreen(test.program.console());

  EXPECT_EQ(test.At(24, 1), (Cell{' ', 0x13}));
  EXPECT_EQ(test.At(1, 1), (Cell{' ', 0x13}));
  // Codes 201 and 188 are the top left and bottom right double-line corners. The frame has its own
  // colour, 0x1E, yet the caller's 3 on 1 is in force again afterwards.
  EXPECT_EQ(test.At(1, 3), (Cell{201, 0x1E}));
  EXPECT_EQ(test.At(22, 77), (Cell{188, 0x1E}));
  EXPECT_EQ(test.Text(2, 32, 45), " VORPLEX V2.05");
  EXPECT_EQ(test.Text(10, 39, 43), "ERROR");
  EXPECT_EQ(test.At(10, 39).attribute, 0x13);
  EXPECT_EQ(test.program.console().foreground(), 3);
  EXPECT_EQ(test.program.console().background(), 1);
}

TEST(StopProgram, LeavesAnEmptyLineThenTheNoticeAndClosesEverything) {
  TestProgram test;
  test.program.files().Open(1, kCatalogFile, kCatalogRecordLength);
  test.program.console().PrintAt(5, 1, "WORKING");
  RunResult result = test.Run([](Session& program) {
    // Printing opens the printer, so that the stop has an open printer as well as an open file to
    // close.
    program.console().PrintText(Target::kPrinter, "X", false);
    StopProgram(program, "ScanDiskette", 72);
  });

  EXPECT_EQ(result.kind, RunResult::kExited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(test.Row(5), Padded("WORKING"));
  EXPECT_EQ(test.Row(6), Padded(""));
  EXPECT_EQ(test.Row(7), Padded(""));
  EXPECT_EQ(test.Row(8),
            Padded("STOP in ScanDiskette: error 72 (Disk-media error)"));
  EXPECT_EQ(test.program.console().row(), 9);
  EXPECT_FALSE(test.program.files().IsOpen(1));
  EXPECT_FALSE(test.program.printer().is_open());
  EXPECT_EQ(test.printer.closes, 1);
}

}  // namespace
}  // namespace vorplex::testing
