// A 1.44 MB diskette as a plain image, an ImageDisk image and a gzip
// stream, for the scans that compare them.
#pragma once

#include <string>
#include <vector>

#include "support/test_program.h"

namespace vorplex::bench {

struct DisketteForms {
  DisketteForms();
  testing::TempFolder folder;
  std::string plain;
  std::string image_disk;
  std::string gzip;
  std::vector<std::string> names;  // sorted
};

}  // namespace vorplex::bench
