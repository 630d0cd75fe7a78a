#include "printouts/listing_printout.h"

namespace vorplex {

void ListingPrintout(Program& program) { (void)program; }

}  // namespace vorplex
