// The error traps: every device and file operation runs through Attempt, and
// a NumberedError it raises is answered by the trap in force.
#pragma once

#include <exception>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/base/numbered_error.h"

namespace vorplex {

enum class TrapAnswer { kRetry, kSkip };

// Ends the step that armed the trap; that step catches it.
class StepQuit : public std::exception {
 public:
  const char* what() const noexcept override { return "step quit"; }
};

// Ends the program with an exit status; caught only where the program runs.
class ProgramExit : public std::exception {
 public:
  explicit ProgramExit(int status) : status_(status) {}
  int status() const { return status_; }
  const char* what() const noexcept override { return "program exit"; }

 private:
  int status_;
};

using TrapHandler = std::function<TrapAnswer(int error_number)>;

// Lack of memory, wherever an allocation fails, is this numbered error.
inline constexpr int kOutOfMemory = 7;

class Traps {
 public:
  // The program-wide trap; arming it again drops any running state.
  void ArmFatal(TrapHandler handler);
  // The trap of one step; it takes errors before the program-wide one.
  void ArmDrive(TrapHandler handler);
  void DisarmDrive();
  bool drive_armed() const { return static_cast<bool>(drive_.handler); }
  // Called with the error number before an error that no trap can take ends
  // the program with status 255.
  void set_unhandled_notice(std::function<void(int)> notice) {
    unhandled_notice_ = std::move(notice);
  }

  // Runs `operation`; a NumberedError it raises, or a failed allocation
  // (error 7), goes to the trap in force, which retries the operation, skips
  // it (yielding a neutral value) or throws StepQuit or ProgramExit.
  template <class Operation>
  auto Attempt(Operation&& operation) -> decltype(operation()) {
    using Result = decltype(operation());
    for (;;) {
      int number;
      try {
        return operation();
      } catch (const NumberedError& error) {
        number = error.number();
      } catch (const std::bad_alloc&) {
        number = kOutOfMemory;
      }
      // Taken once the exception is gone, so its memory is free again.
      if (Take(number) == TrapAnswer::kSkip) {
        if constexpr (std::is_void_v<Result>) {
          return;
        } else {
          return Result{};
        }
      }
    }
  }

  // Runs a whole step. A failed allocation outside any Attempt ends the
  // step and is then taken by the trap in force as error 7; a skip leaves
  // the step ended.
  template <class Step>
  void RunStep(Step&& step) {
    try {
      step();
      return;
    } catch (const std::bad_alloc&) {
    }
    Take(kOutOfMemory);
  }

  // The trap in force answers error `number`.
  TrapAnswer Take(int number);

  // While one exists, every error skips its operation (the guard of the
  // error report).
  class SkipGuard {
   public:
    explicit SkipGuard(Traps& traps) : traps_(traps) { ++traps_.skip_depth_; }
    ~SkipGuard() { --traps_.skip_depth_; }
    SkipGuard(const SkipGuard&) = delete;
    SkipGuard& operator=(const SkipGuard&) = delete;

   private:
    Traps& traps_;
  };

 private:
  struct Trap {
    TrapHandler handler;
    bool running = false;
  };
  TrapAnswer Run(Trap& trap, int number);

  Trap fatal_;
  Trap drive_;
  int skip_depth_ = 0;
  std::function<void(int)> unhandled_notice_;
};

}  // namespace vorplex
