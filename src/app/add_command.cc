// add: each diskette or image in turn, as menu function 2 adds or updates
// it with the given disk number, without the questions.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/commands.h"
#include "catalog/catalog_listing.h"
#include "catalog/disk_records.h"
#include "catalog/records.h"
#include "shell/file_table.h"

namespace vorplex {
namespace {

// The slots the menu function uses: the purge's catalogue and copy, then
// the scan's catalogue, add-log and flag file.
constexpr int kPurgeCatalog = 3;
constexpr int kCompaction = 4;
constexpr int kCatalog = 1;
constexpr int kAddLog = 2;
constexpr int kResortFlag = 6;

struct DisketteResult {
  int64_t added = 0;
  int64_t replaced = 0;
};

// Thrown when the drive could not be read; the context holds the error.
struct DriveUnreadable {};

// The purge of the menu function for `disk`: a catalogue without records
// is taken as a new one; otherwise the records of `disk` are left out of a
// compacted copy, which is pending when any was.
PendingCopy PurgeDisk(FileTable& files, int16_t disk, int64_t& replaced) {
  files.Open(kPurgeCatalog, kCatalogFile, kCatalogRecordLength);
  PendingCopy pending = PendingCopy::kNone;
  if (RecordCount::Whole(files.Length(kPurgeCatalog), kCatalogRecordLength) >=
          1 &&
      HoldsDiskRecords(files, kPurgeCatalog, disk)) {
    CopyWithoutDisk(files, kPurgeCatalog, kCompaction, disk,
                    [&] { ++replaced; });
    pending = PendingCopy::kCompacted;
  }
  files.CloseAll();
  return pending;
}

// The scan of the menu function: the catalogue changes only once the
// drive's listing is read.
DisketteResult AddDiskette(CommandContext& context, DriveMap& drives,
                           char drive, int16_t disk) {
  FileTable& files = context.files();
  DisketteResult result;
  const PendingCopy pending = PurgeDisk(files, disk, result.replaced);
  CopyGuard copy(files, pending);
  std::vector<std::string> names;
  try {
    names =
        context.traps().Attempt([&] { return drives.ListRootFiles(drive); });
  } catch (const StepQuit&) {
    throw DriveUnreadable();
  }
  OpenForAdding(files, pending, kCatalog, kAddLog);
  copy.Placed();
  AddDiskRecords(files, kCatalog, kAddLog, disk, names,
                 [&](const CatalogRecord&) { ++result.added; });
  SetResortFlag(files, kResortFlag);
  files.CloseAll();
  return result;
}

// The last run of digits in the file's name; none when it has no digit or
// the number does not fit.
std::optional<int16_t> NumberInName(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  const size_t last = name.find_last_of("0123456789");
  if (last == std::string::npos) return std::nullopt;
  size_t first = last;
  while (first > 0 && name[first - 1] >= '0' && name[first - 1] <= '9') {
    --first;
  }
  int64_t value = 0;
  for (size_t i = first; i <= last; ++i) {
    value = value * 10 + (name[i] - '0');
    if (value > INT16_MAX) return std::nullopt;
  }
  return static_cast<int16_t>(value);
}

// The largest disk number in the catalogue; none for an empty one.
std::optional<int16_t> LargestDisk(FileTable& files) {
  std::optional<int16_t> largest;
  ListCatalogue(files, ListedRecords::kWhole,
                [&](std::span<const uint8_t> image) {
                  const int16_t disk = CatalogRecord::DiskNumberOf(image);
                  if (!largest || disk > *largest) largest = disk;
                });
  files.CloseAll();
  return largest;
}

// The first of the numbers N, N+1 ... of the paths; none, with a message,
// when they would pass 32767.
std::optional<int64_t> FirstNumber(CommandContext& context,
                                   const CommandRequest& request,
                                   std::string& error) {
  int64_t first = request.first_disk;
  if (request.numbering == DiskNumbering::kAfterLargest) {
    const std::optional<int16_t> largest = LargestDisk(context.files());
    first = largest ? *largest + 1 : 1;
  }
  const int64_t last = first + static_cast<int64_t>(request.paths.size()) - 1;
  if (last > INT16_MAX) {
    error = "the last disk number would be " + std::to_string(last) +
            ", past 32767";
    return std::nullopt;
  }
  return first;
}

}  // namespace

int AddCommand(CommandContext& context, CommandOutput& output,
               const CommandRequest& request, DriveMap& drives) {
  int64_t next = 0;
  try {
    if (request.numbering != DiskNumbering::kFromName) {
      std::string error;
      const std::optional<int64_t> first = FirstNumber(context, request, error);
      if (!first) {
        output.Error(error);
        return 2;
      }
      next = *first;
    }
  } catch (const StepQuit&) {
    context.files().CloseAll();
    output.Error(context.ErrorText());
    return 2;
  }

  int status = 0;
  const size_t count = request.paths.size();
  for (size_t i = 0; i < count; ++i) {
    const std::string& path = request.paths[i];
    output.Progress("[" + std::to_string(i + 1) + "/" + std::to_string(count) +
                    "] " + path);
    int16_t disk;
    if (request.numbering == DiskNumbering::kFromName) {
      const std::optional<int16_t> named = NumberInName(path);
      if (!named) {
        output.Error("no disk number from 0 to 32767 in the name: " + path);
        status = 1;
        continue;
      }
      disk = *named;
    } else {
      disk = static_cast<int16_t>(next++);
    }
    drives.MapDrive(request.drive, path);
    try {
      const DisketteResult result =
          AddDiskette(context, drives, request.drive, disk);
      output.Line(std::to_string(disk) + "\t" + std::to_string(result.added) +
                  " added\t" + std::to_string(result.replaced) + " replaced\t" +
                  path);
      output.Flush();
    } catch (const DriveUnreadable&) {
      context.files().CloseAll();
      const std::string detail = drives.FailureDetail();
      output.Error(context.ErrorText() + ": " + path +
                   (detail.empty() ? "" : ": " + detail));
      status = 1;
    } catch (const StepQuit&) {
      // The catalogue's own files failed: the next paths would fail alike.
      context.files().CloseAll();
      output.Error(context.ErrorText() + ": " + path);
      return 2;
    }
  }
  return status;
}

}  // namespace vorplex
