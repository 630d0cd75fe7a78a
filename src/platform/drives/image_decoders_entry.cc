// The entry point of the module of image decoders.
#include "platform/drives/diskette_image_decoder.h"
#include "platform/drives/image_decoders_abi.h"

extern "C" __attribute__((visibility("default"))) const VorplexImageDecoders*
vorplex_image_decoders() {
  static constexpr VorplexImageDecoders kDecoders{
      vorplex::kImageDecodersVersion, vorplex::DecodeDisketteImage};
  return &kDecoders;
}
