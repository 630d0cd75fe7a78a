// The diskette drives A: and B: as the host provides them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/drives/decoder_helper.h"
#include "platform/drives/disk_facts.h"

namespace vorplex {

class DriveMap {
 public:
  virtual ~DriveMap() = default;
  // Names of the ordinary files in the root directory of drive 'A' or 'B',
  // in the order the medium keeps them, each upper case with base name and
  // extension joined by "." (at most 12 characters). Raises 68, 71, 57 or
  // 72 when the drive cannot be read.
  virtual std::vector<std::string> ListRootFiles(char drive) = 0;
  // The facts of the medium in drive 'A' or 'B' and of every file on it, in
  // every folder, the root listing's files first in its order; with
  // `contents`, every file is read and hashed (and an image as a whole).
  // Raises what ListRootFiles raises, and 57 as well for a FAT that cannot
  // be read.
  virtual DiskFacts ReadDisk(char drive, bool contents) = 0;
  // Whether drive 'A' or 'B' is mapped to a block device, whose contents
  // take a whole medium's read; false when that cannot be told.
  virtual bool HoldsDevice(char /*drive*/) { return false; }
  // Maps drive 'A' or 'B' to `path` from now on.
  virtual void MapDrive(char drive, std::string path) = 0;
  // Why the last listing failed, in words, where its error number does not
  // say it (an image the program may not decode, and why); else empty.
  virtual std::string FailureDetail() const { return {}; }
};

// Drives mapped to the paths `drive_a` and `drive_b` (image, block device
// or folder). An image file that is not a FAT volume as it stands is
// decoded (compressed, archived or sector images) in a confined child of
// the decoders' helper, started when first needed from where the program's
// installation or build puts it; a helper or module that cannot be used
// makes such an image 57.
std::unique_ptr<DriveMap> MakeHostDriveMap(std::string drive_a,
                                           std::string drive_b);
// The same with the helper and module at `places` and the child's limits
// given, for tests.
std::unique_ptr<DriveMap> MakeHostDriveMap(std::string drive_a,
                                           std::string drive_b,
                                           DecoderPlaces places,
                                           const ChildLimits& limits = {});

}  // namespace vorplex
