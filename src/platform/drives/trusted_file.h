// Whether a program or module may be started or loaded from a path: only
// when no one but root and the user may change it, as the dynamic loader
// and OpenSSH judge it.
#pragma once

#include <string>

namespace vorplex {

// Empty when the file at `path`, what it links to, and the folders holding
// both belong to root or the user and neither the group nor others may
// write them; else why not, naming the path. The folders above are not
// looked at.
std::string WhyNotTrusted(const std::string& path);

}  // namespace vorplex
