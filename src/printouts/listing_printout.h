// Menu function 5: prints every catalogue record, 54 a page.
#pragma once

namespace vorplex {

class Program;

void ListingPrintout(Program& program);

}  // namespace vorplex
