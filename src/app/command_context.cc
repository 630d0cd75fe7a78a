/*
 * Turns the numbered errors of a command's file work into an ended step and a one-line message.
 * The trap armed at construction keeps the number before it throws StepQuit, and the two text
 * methods read it once the step has ended.
 */
#include "app/command_context.h"

#include "platform/base/numbered_error.h"
#include "shell/error_messages.h"

namespace vorplex {

// traps_ is declared before files_ and so is built first, ready to be handed over here; keep that
// order in the class.
CommandContext::CommandContext(HostFiles& host) : files_(host, traps_) {
  // The handler holds this object's address, so the object must not be copied or moved.
  traps_.ArmFatal([this](int number) {
    if (number == 53) return TrapAnswer::kSkip;
    error_number_ = number;
    throw StepQuit();
  });
}

std::string CommandContext::ErrorText() const {
  const std::string message = HasOwnMessage(error_number_)
                                  ? std::string(ErrorMessage(error_number_))
                                  : std::string(ErrorName(error_number_));
  return message + " (error " + std::to_string(error_number_) + ")";
}

std::string CommandContext::DriveErrorText() const {
  const char* words = nullptr;
  switch (error_number_) {
    case 57:
      words =
          "not a diskette image that VORPLEX can read, or its directory is "
          "damaged";
      break;
    case 68:
      words = "no diskette, image or folder that VORPLEX may read is there";
      break;
    case 71:
      words = "no diskette in the drive";
      break;
    case 72:
      words = "a FAT volume of a size or geometry that VORPLEX does not read";
      break;
    default:
      return ErrorText();
  }
  return std::string(words) + " (error " + std::to_string(error_number_) + ")";
}

}  // namespace vorplex
