/*
 * Picks who answers an error: a skip guard first, then the step's trap, then the program-wide one,
 * and failing those the notice and exit status 255.
 */
#include "shell/traps.h"

namespace vorplex {

void Traps::ArmFatal(TrapHandler handler) {
  fatal_.handler = std::move(handler);
  fatal_.running = false;
}

void Traps::ArmDrive(TrapHandler handler) {
  drive_.handler = std::move(handler);
  drive_.running = false;
}

void Traps::DisarmDrive() {
  drive_.handler = nullptr;
  drive_.running = false;
}

TrapAnswer Traps::Run(Trap& trap, int number) {
  struct Running {
    Trap& trap;
    explicit Running(Trap& t) : trap(t) { trap.running = true; }
    // Clears the flag even when the handler leaves by throwing StepQuit or ProgramExit.
    ~Running() { trap.running = false; }
  } running(trap);
  TrapHandler handler = trap.handler;  // the handler may re-arm the trap
  return handler(number);
}

TrapAnswer Traps::Take(int number) {
  if (skip_depth_ > 0) return TrapAnswer::kSkip;
  // While the program-wide trap runs, only a skip guard answers.
  if (!fatal_.running) {
    if (drive_.handler && !drive_.running) return Run(drive_, number);
    if (fatal_.handler) return Run(fatal_, number);
  }
  if (unhandled_notice_) {
    // Moved out before the call, so an error inside the notice cannot enter it again.
    auto notice = std::move(unhandled_notice_);
    unhandled_notice_ = nullptr;
    notice(number);
  }
  throw ProgramExit(255);
}

}  // namespace vorplex
