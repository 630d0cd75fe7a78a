#include "catalog/sort_catalog.h"

namespace vorplex {

void SortCatalog(Program& program) { (void)program; }

}  // namespace vorplex
