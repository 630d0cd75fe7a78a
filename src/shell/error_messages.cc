/*
 * Maps an error number to its text and tells whether that text is a specific one, which decides
 * how the traps go on.
 */
#include "shell/error_messages.h"

namespace vorplex {
namespace {

constexpr char kUnexpected[] = "An unexpected FATAL error has occurred.";

}  // namespace

// Must list the same numbers as the cases of ErrorMessage; a case added only there would show its
// text but still end in StopProgram.
bool HasOwnMessage(int number) {
  return number == 57 || number == 61 || number == 64 || number == 68 ||
         number == 71;
}

std::string_view ErrorMessage(int number) {
  switch (number) {
    case 57:
      return "You should probably format the diskette.";
    case 61:
      return "There is no room remaining on the disk.";
    case 64:
      return "The drive name you specified was not correct.";
    case 68:
      return "The drive you named is unavailable.";
    case 71:
      return "The drive was not ready. Check the drive!";
    default:
      return kUnexpected;
  }
}

}  // namespace vorplex
