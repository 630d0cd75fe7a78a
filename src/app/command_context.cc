#include "app/command_context.h"

#include "platform/base/numbered_error.h"
#include "shell/error_messages.h"

namespace vorplex {

CommandContext::CommandContext(HostFiles& host) : files_(host, traps_) {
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

}  // namespace vorplex
