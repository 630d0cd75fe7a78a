// The host's files of a folder without their read-only views, so that a
// pass that would read a file through a view reads it as where the host
// gives none: the plain path beside the view.
#pragma once

#include <string>

#include "platform/files/host_files.h"
#include "support/forwarding_host_files.h"

namespace vorplex::bench {

class UnviewedHostFiles : public testing::ForwardingHostFiles {
 public:
  explicit UnviewedHostFiles(const std::string& folder)
      : ForwardingHostFiles(MakePosixHostFiles(folder)) {}
};

}  // namespace vorplex::bench
