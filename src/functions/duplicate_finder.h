// Menu function 3: sorts when flagged, then lists neighbouring records with the
// same base name.
#pragma once

namespace vorplex {

class Session;

void DuplicateFinder(Session& program);

// Sorts the catalogue into the sort output file with the progress shown at
// row 4, column 30, then closes every file.
void SortCatalogOnScreen(Session& program);

}  // namespace vorplex
