// Menu function 1: lists every record whose description, disk number or name
// holds a text.
#pragma once

#include <string>

#include "catalog/records.h"

namespace vorplex {

class Session;

void SearchCatalog(Session& program);

// What one search works on: the record that matched, the upper-cased text,
// and the row and line count of the page being filled.
struct SearchPage {
  CatalogRecord record;
  std::string text;
  int line_row = 7;
  int page_line_count = 1;
};

// Shows page.record as one match line; after the 13th line of a page, waits
// for a key and starts a fresh page.
void PrintMatchLine(Session& program, SearchPage& page);

}  // namespace vorplex
