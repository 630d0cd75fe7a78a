#include "functions/duplicate_finder.h"

namespace vorplex {

void DuplicateFinder(Program& program) { (void)program; }

}  // namespace vorplex
