// The text of vorplex --help and the version.
#pragma once

namespace vorplex {

extern const char kCommandHelp[];
extern const char kVersionText[];

}  // namespace vorplex
