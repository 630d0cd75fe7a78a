/*
 * Finds the decoder in the first shared library that opens and passes the entry and version
 * checks, and keeps that library open as long as the object lives, because the decoder's code is
 * inside it.
 */
#include "platform/drives/image_decoder_module.h"

#include <dlfcn.h>

#include <utility>

#include "platform/base/numbered_error.h"
#include "platform/drives/image_decoders_abi.h"

namespace vorplex {

ImageDecoderModule::ImageDecoderModule(std::vector<std::string> places)
    : places_(std::move(places)) {}

ImageDecoderModule::~ImageDecoderModule() {
  if (handle_ != nullptr) dlclose(handle_);
}

ChildDecoder ImageDecoderModule::Decoder() {
  if (!tried_) Load();
  if (decoder_ == nullptr) RaiseError(57);
  return decoder_;
}

void ImageDecoderModule::Load() {
  // Set before the search, so a failed one is not repeated: later calls to Decoder() raise 57 at
  // once.
  tried_ = true;
  failure_ = "no image decoder module";
  for (const std::string& place : places_) {
    void* handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      failure_ = dlerror();
      continue;
    }
    auto entry = reinterpret_cast<ImageDecodersEntry>(
        dlsym(handle, kImageDecodersEntry));
    const VorplexImageDecoders* decoders = entry ? entry() : nullptr;
    // Null here means either that the symbol is missing or that the entry returned nothing.
    if (decoders == nullptr || decoders->version != kImageDecodersVersion ||
        decoders->decode == nullptr) {
      failure_ = place + ": not an image decoder module of this version";
      dlclose(handle);
      continue;
    }
    handle_ = handle;
    decoder_ = decoders->decode;
    failure_.clear();
    return;
  }
}

}  // namespace vorplex
