// TEMPORARY: replaced by the real drive map.
#include "platform/drive_map.h"
#include "platform/numbered_error.h"

namespace vorplex {
namespace {
class NoDrives : public DriveMap {
 public:
  std::vector<std::string> ListRootFiles(char) override { RaiseError(68); }
};
}  // namespace

std::unique_ptr<DriveMap> MakeHostDriveMap(std::string, std::string) {
  return std::make_unique<NoDrives>();
}

}  // namespace vorplex
