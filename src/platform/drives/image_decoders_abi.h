// What the program and its module of image decoders agree on: one C entry
// point that hands out the decoder with the version it was built to.
#pragma once

#include <cstdint>

#include "platform/drives/decoding_child.h"

extern "C" {

struct VorplexImageDecoders {
  uint32_t version;
  vorplex::ChildDecoder decode;
};

// The module's one exported symbol.
const VorplexImageDecoders* vorplex_image_decoders();
}

namespace vorplex {

inline constexpr char kImageDecodersEntry[] = "vorplex_image_decoders";
using ImageDecodersEntry = const VorplexImageDecoders* (*)();

// Raised whenever the decoder's arguments or what it writes (the plain
// image and its layers) change, so that a module left from another build
// is refused.
inline constexpr uint32_t kImageDecodersVersion = 3;

}  // namespace vorplex
