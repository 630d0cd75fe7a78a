#include "functions/search_catalog.h"

namespace vorplex {

void SearchCatalog(Program& program) { (void)program; }

}  // namespace vorplex
