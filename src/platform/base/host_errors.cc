/*
 * Turns the errno of a failed host call into an error number and throws it. The operation is
 * needed because one errno can mean different things: ENOENT gives 53 for a delete, 68 for a drive
 * or printer and 76 for the rest. The errno comes in as an argument, so a caller can save it
 * before cleanup calls overwrite it.
 */
#include "platform/base/host_errors.h"

#include <cerrno>

#include "platform/base/numbered_error.h"

namespace vorplex {

int ErrorNumberForErrno(int host_errno, HostOperation operation) {
  switch (host_errno) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return 61;
    case ENOENT:
      if (operation == HostOperation::kDelete) return 53;
      if (operation == HostOperation::kDrive ||
          operation == HostOperation::kPrinter)
        return 68;
      return 76;
    case EIO:
      return 57;
    case ENOMEDIUM:
      return 71;
    case EMEDIUMTYPE:
      return 72;
    case EMFILE:
    case ENFILE:
      return 67;
    case ENAMETOOLONG:
    case EINVAL:
      return operation == HostOperation::kPrinter ? 68 : 64;
    case EROFS:
      return 70;
    case EACCES:
    case EPERM:
      // A drive this user may not read is one the system cannot address.
      return operation == HostOperation::kDrive ? 68 : 75;
    case EBUSY:
    case ETXTBSY:
      return 70;
    case ENXIO:
    case ENODEV:
      return 68;
    case ENOTDIR:
      return operation == HostOperation::kDrive ? 68 : 76;
    case EISDIR:
      return 75;
    case ENOMEM:
      return 7;
    case EBADF:
      return 52;
    case ETIMEDOUT:
    case EAGAIN:
      return operation == HostOperation::kPrinter ? 24 : 57;
    // An errno without a case of its own, 0 included, becomes 57, so RaiseHostError has a number
    // to throw for whatever it is given.
    default:
      return 57;
  }
}

void RaiseHostError(int host_errno, HostOperation operation) {
  RaiseError(ErrorNumberForErrno(host_errno, operation));
}

}  // namespace vorplex
