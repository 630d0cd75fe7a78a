// The decoders of compressed, archived and sector images, kept in a module
// of their own, which only the decoders' helper loads, with the libraries
// they need.
#pragma once

#include <string>
#include <vector>

#include "platform/drives/decoding_child.h"

namespace vorplex {

class ImageDecoderModule {
 public:
  // The module at the first of `places` that loads and is of this build's
  // version.
  explicit ImageDecoderModule(std::vector<std::string> places);
  ~ImageDecoderModule();
  ImageDecoderModule(const ImageDecoderModule&) = delete;
  ImageDecoderModule& operator=(const ImageDecoderModule&) = delete;

  // The module's decoder, loaded on the first call only; raises 57 when no
  // place holds a module that loads.
  ChildDecoder Decoder();
  // Why the module did not load; empty when it did or was not tried.
  const std::string& failure() const { return failure_; }

 private:
  void Load();

  std::vector<std::string> places_;
  bool tried_ = false;
  void* handle_ = nullptr;
  ChildDecoder decoder_ = nullptr;
  std::string failure_;
};

}  // namespace vorplex
