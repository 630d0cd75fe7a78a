// Writes the catalogue in ascending order of its record images to the sort output file.
#pragma once

namespace vorplex {

class Program;

void SortCatalog(Program& program);

}  // namespace vorplex
