#include "platform/printer/printer_status.h"

#include <linux/lp.h>

namespace vorplex {

int PrinterStatusError(int status) {
  // As the line-printer driver reads the lines: while the error line is
  // inactive (its bit set) the printer is taken to be well, whatever the
  // other lines say.
  if ((status & LP_PERRORP) != 0) return 0;
  if ((status & LP_POUTPA) != 0) return 27;
  if ((status & LP_PSELECD) == 0) return 24;
  return 25;
}

}  // namespace vorplex
