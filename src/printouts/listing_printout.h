// Menu function 5: prints every catalogue record, 54 a page.
#pragma once

namespace vorplex {

class Session;

// The column header line of the listing, 60 characters.
inline constexpr char kListingHeader[] =
    "    NAME     ##               DESCRIPTION               VER ";

void ListingPrintout(Session& program);

// Sends the header line and starts a page: `page_lines` becomes 1.
void PrintListingHeader(Session& program, int& page_lines);

}  // namespace vorplex
