/*
 * Checks that an errno together with the operation that met it selects the error number, and that
 * a raised host error carries that number, which has a name.
 */
#include "platform/base/host_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/base/numbered_error.h"

namespace vorplex {
namespace {

TEST(HostErrors, TurnsHostFailuresIntoErrorNumbers) {
  struct Case {
    int host_errno;
    HostOperation operation;
    int number;
  };
  // The operation matters as well as the errno: ENOENT gives 53 on a delete but 76 on an open,
  // while EIO gives 57 on a read and a write alike.
  const Case cases[] = {
      {ENOSPC, HostOperation::kWrite, 61},
      {EFBIG, HostOperation::kWrite, 61},
      {ENOENT, HostOperation::kDelete, 53},
      {ENOENT, HostOperation::kOpen, 76},
      {ENOTDIR, HostOperation::kOpen, 76},
      {EIO, HostOperation::kRead, 57},
      {EIO, HostOperation::kWrite, 57},
      {ENOMEDIUM, HostOperation::kDrive, 71},
      {EMFILE, HostOperation::kOpen, 67},
      {ENFILE, HostOperation::kOpen, 67},
      {ENAMETOOLONG, HostOperation::kOpen, 64},
      {EROFS, HostOperation::kWrite, 70},
      {EROFS, HostOperation::kDelete, 70},
      {EACCES, HostOperation::kOpen, 75},
      {EPERM, HostOperation::kDelete, 75},
      {EISDIR, HostOperation::kOpen, 75},
      {ENXIO, HostOperation::kPrinter, 68},
      {ENODEV, HostOperation::kDrive, 68},
      {EBADF, HostOperation::kRead, 52},
  };
  for (const Case& c : cases) {
    // Adds the errno to a failure's message, since each row is checked by the same line.
    SCOPED_TRACE(c.host_errno);
    EXPECT_EQ(ErrorNumberForErrno(c.host_errno, c.operation), c.number);
  }
}

TEST(HostErrors, RaisesTheNumberedError) {
  try {
    RaiseHostError(ENOSPC, HostOperation::kWrite);
    FAIL() << "nothing raised";
  } catch (const NumberedError& error) {
    EXPECT_EQ(error.number(), 61);
    EXPECT_STREQ(ErrorName(error.number()), "Disk full");
  }
}

}  // namespace
}  // namespace vorplex
