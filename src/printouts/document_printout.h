// Menu choice P: prints the built-in three-page manual.
#pragma once

#include <span>
#include <string_view>

namespace vorplex {

class Session;

void DocumentPrintout(Session& program);

// The manual's pages, each a run of printed lines without the page end.
std::span<const std::string_view> ManualPage(int page);
inline constexpr int kManualPages = 3;

}  // namespace vorplex
