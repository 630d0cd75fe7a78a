// The committed fixture files, and what a drive gives for them.
#pragma once

#include <string>

#include "platform/base/numbered_error.h"
#include "platform/drives/drive_map.h"

namespace vorplex::testing {

// The path of the committed fixture `name`.
inline std::string Fixture(const std::string& name) {
  return std::string(VORPLEX_FIXTURE_DIR) + "/" + name;
}

// The number of the error that listing `drive` raises; 0 when it lists.
inline int ErrorOf(DriveMap& drives, char drive = 'A') {
  try {
    drives.ListRootFiles(drive);
  } catch (const NumberedError& error) {
    return error.number();
  }
  return 0;
}

}  // namespace vorplex::testing
