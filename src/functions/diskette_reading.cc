#include "functions/diskette_reading.h"

#include <utility>

#include "platform/base/numbered_error.h"

namespace vorplex {
namespace {

// A file of a folder below the root that the catalogue takes as the root
// listing takes its own: neither hidden nor system.
bool IsFolderRecord(const FileFacts& file) {
  return !file.folder.empty() && file.directory_known &&
         (file.attributes & (kAttributeHidden | kAttributeSystem)) == 0;
}

// The facts of the medium whose root listing gave `names`. A FAT that
// cannot be read is the drive's error; any other failure leaves the files
// known by their names alone.
DiskFacts ReadFacts(DriveMap& drives, char drive, bool contents,
                    const std::vector<std::string>& names) {
  try {
    return drives.ReadDisk(drive, contents);
  } catch (const NumberedError& error) {
    if (error.number() == 57) throw;
  }
  DiskFacts facts;
  for (const std::string& name : names) facts.files.push_back(FileNamed(name));
  return facts;
}

}  // namespace

DisketteRead ReadDiskette(Traps& traps, DriveMap& drives, char drive,
                          const DisketteReading& how) {
  DisketteRead read = traps.Attempt([&] {
    DisketteRead attempt;
    attempt.names = drives.ListRootFiles(drive);
    const bool contents = how.device_contents || !drives.HoldsDevice(drive);
    attempt.facts = ReadFacts(drives, drive, contents, attempt.names);
    return attempt;
  });
  if (how.subdirectories) {
    for (const FileFacts& file : read.facts.files) {
      if (IsFolderRecord(file)) read.names.push_back(file.name);
    }
  }
  return read;
}

std::vector<const FileFacts*> UnreadableFiles(const DiskFacts& facts) {
  std::vector<const FileFacts*> files;
  for (const FileFacts& file : facts.files) {
    if (file.content.state == FileContent::State::kUnreadable) {
      files.push_back(&file);
    }
  }
  return files;
}

}  // namespace vorplex
