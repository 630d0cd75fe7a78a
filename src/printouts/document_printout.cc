#include "printouts/document_printout.h"

namespace vorplex {

void DocumentPrintout(Program& program) { (void)program; }

}  // namespace vorplex
