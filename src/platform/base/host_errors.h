// The single table that turns host failures (errno values) into the
// system's error numbers.
#pragma once

namespace vorplex {

enum class HostOperation {
  kOpen,
  kRead,
  kWrite,
  kDelete,
  kRename,
  kSync,
  kDrive,
  kPrinter
};

int ErrorNumberForErrno(int host_errno, HostOperation operation);

// Throws the NumberedError for a failed host call.
[[noreturn]] void RaiseHostError(int host_errno, HostOperation operation);

}  // namespace vorplex
