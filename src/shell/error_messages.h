// The message the traps show for an error number.
#pragma once

#include <string_view>

namespace vorplex {

// The diskette and disk errors have messages of their own; every other
// number gives the report of an unexpected fatal error.
std::string_view ErrorMessage(int number);
// Whether `number` is one of the errors with a message of its own.
bool HasOwnMessage(int number);

}  // namespace vorplex
