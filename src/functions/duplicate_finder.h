// Menu function 3: sorts when flagged, then lists neighbouring records with the same base name.
#pragma once

namespace vorplex {

class Program;

void DuplicateFinder(Program& program);

}  // namespace vorplex
