// Any bytes as a diskette image: the root listing either comes back as
// short, distinct, printable names or fails with 57 or 72, and so does the
// full listing with the files' contents; nothing is read outside the image
// and no chain is followed for ever.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <span>
#include <string>

#include "platform/base/numbered_error.h"
#include "platform/drives/fat_reader.h"
#include "platform/drives/image_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vorplex::MemoryImageSource image(std::span<const uint8_t>(data, size));
  try {
    std::set<std::string> seen;
    for (const std::string& name : vorplex::ReadFatRootDirectory(image)) {
      if (name.empty() || name.size() > 12) std::abort();
      for (unsigned char c : name) {
        if (c < 0x20) std::abort();
      }
      if (!seen.insert(name).second) std::abort();  // a name listed twice
    }
  } catch (const vorplex::NumberedError& error) {
    if (error.number() != 57 && error.number() != 72) std::abort();
  }
  try {
    for (const vorplex::FileFacts& file :
         vorplex::ReadFatDisk(image, true).files) {
      if (file.name.empty() || file.name.size() > 12) std::abort();
    }
  } catch (const vorplex::NumberedError& error) {
    if (error.number() != 57 && error.number() != 72) std::abort();
  }
  return 0;
}
