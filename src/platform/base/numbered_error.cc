/*
 * Builds and throws the exception that carries an error number, and holds the table of names its
 * message is made from. The detail is stored apart and does not appear in that message.
 */
#include "platform/base/numbered_error.h"

#include <utility>

namespace vorplex {

// The message is built here because what() is noexcept and only hands out a pointer into text_;
// number 61 gives "error 61: Disk full".
NumberedError::NumberedError(int number, std::string detail)
    : number_(number),
      detail_(std::move(detail)),
      text_("error " + std::to_string(number) + ": " + ErrorName(number)) {}

void RaiseError(int number) { throw NumberedError(number); }

void RaiseError(int number, std::string detail) {
  throw NumberedError(number, std::move(detail));
}

const char* ErrorName(int number) {
  switch (number) {
    case 5:
      return "Illegal function call";
    case 6:
      return "Overflow";
    case 7:
      return "Out of memory";
    case 24:
      return "Device timeout";
    case 25:
      return "Device fault";
    case 27:
      return "Out of paper";
    case 52:
      return "Bad file name or number";
    case 53:
      return "File not found";
    case 55:
      return "File already open";
    case 57:
      return "Device I/O error";
    case 59:
      return "Bad record length";
    case 61:
      return "Disk full";
    case 63:
      return "Bad record number";
    case 64:
      return "Bad file name";
    case 67:
      return "Too many files";
    case 68:
      return "Device unavailable";
    case 70:
      return "Permission denied";
    case 71:
      return "Disk not ready";
    case 72:
      return "Disk-media error";
    case 75:
      return "Path/File access error";
    case 76:
      return "Path not found";
    // An unlisted number still gets a string, never null, which the constructor needs when it
    // appends the name to its message.
    default:
      return "Unprintable error";
  }
}

}  // namespace vorplex
