// A module of image decoders built to another version than the program's.
#include "platform/drives/image_decoders_abi.h"

namespace {

bool DecodeNothing(const vorplex::DecoderFiles&) { return true; }

}  // namespace

extern "C" __attribute__((visibility("default"))) const VorplexImageDecoders*
vorplex_image_decoders() {
  static constexpr VorplexImageDecoders kDecoders{
      vorplex::kImageDecodersVersion + 1, DecodeNothing};
  return &kDecoders;
}
