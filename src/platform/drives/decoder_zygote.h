// The decoders' helper: a small program of its own, started by the
// program, that alone loads the module of image decoders and forks one
// confined child per image from its single thread.
#pragma once

#include <string>

namespace vorplex {

// Serves the program at the other end of `socket` until it closes it:
// says whether the module at `module_path` loaded, then starts a decoding
// child for each request. Returns the helper's exit status once every
// child it started has ended.
int ServeDecodeRequests(int socket, const std::string& module_path);

}  // namespace vorplex
