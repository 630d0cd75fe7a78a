// The status lines of a parallel printer, as the LPGETSTATUS ioctl reads
// them, turned into the printer error numbers.
#pragma once

namespace vorplex {

// While the error line is raised: 27 out of paper, 24 not ready (off line),
// 25 fault. 0 when the error line is not raised.
int PrinterStatusError(int status);

}  // namespace vorplex
