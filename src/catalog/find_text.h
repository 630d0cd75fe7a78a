// The search of a block of record bytes for a text, on the widest vector
// path the processor takes.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/base/processor_features.h"

namespace vorplex {

// The first place at or after `from` where `bytes` hold `text`, as
// std::string_view::find gives it, by `path` (a path wider than the
// processor's is never asked for).
size_t FindText(std::string_view bytes, std::string_view text, size_t from,
                VectorPath path = WidestPath());

}  // namespace vorplex
