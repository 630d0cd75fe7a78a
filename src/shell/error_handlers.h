// The two error traps of the system and the screens they show.
#pragma once

#include <string_view>

#include "shell/error_messages.h"
#include "shell/session.h"
#include "shell/traps.h"

namespace vorplex {

// The program-wide trap, armed by every menu pass.
void ArmFatalErrorHandler(Session& program);
TrapAnswer FatalErrorHandler(Session& program, int number);

// The six-row report of a fatal error; waits for a key and takes it.
void ErrorReportScreen(Session& program, std::string_view message);

// The trap of the diskette scan: the message and "<ESC> TO QUIT OR
// <R>ETRY"; R retries, Esc or an extended key quits the step (StepQuit)
// with every file closed.
void ArmDriveRetryHandler(Session& program);
TrapAnswer DriveRetryHandler(Session& program, int number);

// Arms the drive trap for its lifetime and disarms it however the step ends.
class DriveRetryScope {
 public:
  explicit DriveRetryScope(Session& program) : program_(program) {
    ArmDriveRetryHandler(program_);
  }
  ~DriveRetryScope() { program_.traps().DisarmDrive(); }
  DriveRetryScope(const DriveRetryScope&) = delete;
  DriveRetryScope& operator=(const DriveRetryScope&) = delete;

 private:
  Session& program_;
};

// The bare framed screen with the word "ERROR".
void ErrorScreen(Console& console);

}  // namespace vorplex
