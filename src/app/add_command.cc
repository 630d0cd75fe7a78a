// add: each diskette or image in turn, as menu function 2 adds or updates
// it with the given disk number, without the questions; the catalogue is
// written once at the end of the run (at steps in a long one), with the
// bytes the diskettes added one by one would give it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/commands.h"
#include "app/disk_number_from_name.h"
#include "catalog/catalog_listing.h"
#include "catalog/disk_records.h"
#include "catalog/records.h"
#include "facts/run_facts.h"
#include "functions/diskette_reading.h"
#include "shell/file_table.h"

namespace vorplex {
namespace {

// The files of the menu function, and the diskettes after which a long run
// puts what it has in the catalogue's place, so that a run's memory and
// the work a failure costs stay bounded.
constexpr UpdateSlots kSlots{.catalog = 3, .copy = 4, .log = 2, .flag = 6};
constexpr size_t kDiskettesPerReplacement = 1000;

struct DisketteResult {
  int64_t added = 0;
  int64_t replaced = 0;          // records of the diskette's own number
  int64_t marked_elsewhere = 0;  // deleted-marker records of other disks
};

// Thrown when the drive could not be read; the context holds the error.
struct DriveUnreadable {};

// The purge and scan of the menu function for `disk`, taken into the run
// once the drive's listing is read: a path that cannot be read leaves its
// disk as it was.
DisketteResult AddDiskette(CommandContext& context, CatalogUpdate& update,
                           DisketteRead& read, DriveMap& drives,
                           const CommandRequest& request, int16_t disk) {
  update.Prepare();
  try {
    read =
        ReadDiskette(context.traps(), drives, request.drive,
                     DisketteReading{.device_contents = request.contents,
                                     .subdirectories = request.subdirectories});
  } catch (const StepQuit&) {
    throw DriveUnreadable();
  }
  DisketteResult result;
  result.replaced = update.HeldOf(disk);
  result.marked_elsewhere = update.Replace(disk) - result.replaced;
  result.added = static_cast<int64_t>(read.names.size());
  update.Add(disk, read.names);
  return result;
}

// "FILE.EXT" of the root, "FOLDER/FILE.EXT" of a folder.
std::string PathOnDisk(const FileFacts& file) {
  return file.folder.empty() ? file.name : file.folder + "/" + file.name;
}

// Tells each file of `facts` whose data could not all be read, and the
// sectors of folders below the root that could not be.
void TellUnreadable(CommandOutput& output, int16_t disk,
                    const std::string& path, const DiskFacts& facts) {
  size_t in_files = 0;
  for (const FileFacts* file : UnreadableFiles(facts)) {
    in_files += file->content.unreadable_sectors.size();
    const size_t sectors = file->content.unreadable_sectors.size();
    output.Error(
        "disk " + std::to_string(disk) + ": " +
        (sectors == 0 ? std::string("the clusters")
                      : std::to_string(sectors) +
                            (sectors == 1 ? " sector" : " sectors")) +
        " of " + PathOnDisk(*file) +
        " could not be read; it is catalogued, its content unknown: " + path);
  }
  if (facts.unreadable_sectors.size() > in_files) {
    const size_t sectors = facts.unreadable_sectors.size() - in_files;
    output.Error("disk " + std::to_string(disk) + ": " +
                 std::to_string(sectors) +
                 (sectors == 1 ? " sector" : " sectors") +
                 " of its folders could not be read; the files in them are "
                 "unknown: " +
                 path);
  }
}

// Writes the facts of the diskettes the catalogue has just taken.
void CommitFacts(CommandOutput& output, RunFacts& facts) {
  for (const std::string& notice : facts.Commit()) output.Error(notice);
}

// Puts the run's copy in the catalogue's place; false, with a message, when
// that failed.
bool PutInPlace(CommandContext& context, CommandOutput& output,
                CatalogUpdate& update, RunFacts& facts) {
  try {
    facts.MarkPending();
    update.Finish([](const CatalogRecord&) {});
    CommitFacts(output, facts);
    return true;
  } catch (const StepQuit&) {
    context.files().CloseAll();
    if (update.placed()) {
      CommitFacts(output, facts);
    } else {
      facts.Discard();
    }
    const size_t lost = update.diskettes();
    output.Error(context.ErrorText() + ": " +
                 (update.placed()
                      ? std::string(kAddLogFile)
                      : std::string(kCatalogFile) + " is left as it was: " +
                            (lost == 1 ? std::string("the diskette")
                                       : "the last " + std::to_string(lost) +
                                             " diskettes") +
                            " told above did not go in"));
    return false;
  }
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
    output.Error(std::string(kCatalogFile) + ": " + context.ErrorText());
    return 2;
  }

  int status = 0;
  std::map<int16_t, std::string> filed;  // disk number -> path of this run
  std::optional<CatalogUpdate> update;
  update.emplace(context.files(), kSlots);
  RunFacts facts(context.files().host().Folder());
  const size_t count = request.paths.size();
  for (size_t i = 0; i < count; ++i) {
    const std::string& path = request.paths[i];
    output.Progress("[" + std::to_string(i + 1) + "/" + std::to_string(count) +
                    "] " + path);
    int16_t disk;
    if (request.numbering == DiskNumbering::kFromName) {
      const std::optional<int16_t> named = DiskNumberFromName(path);
      if (!named) {
        output.Error("no disk number from 0 to 32767 in the name: " + path);
        status = 1;
        continue;
      }
      disk = *named;
    } else {
      disk = static_cast<int16_t>(next++);
    }
    // One disk number for one path of the run: a later path would
    // replace what an earlier one just filed.
    if (const auto earlier = filed.find(disk); earlier != filed.end()) {
      output.Error("disk " + std::to_string(disk) + " was filed from " +
                   earlier->second + " in this run; not filed again from " +
                   path);
      status = 1;
      continue;
    }
    drives.MapDrive(request.drive, path);
    try {
      DisketteRead read;
      const DisketteResult result =
          AddDiskette(context, *update, read, drives, request, disk);
      TellUnreadable(output, disk, path, read.facts);
      facts.Scanned(disk, std::move(read.facts), read.names);
      output.Line(std::to_string(disk) + "\t" + std::to_string(result.added) +
                  " added\t" + std::to_string(result.replaced) + " replaced\t" +
                  path);
      output.Flush();
      if (result.marked_elsewhere > 0) {
        output.Error("the compaction for disk " + std::to_string(disk) +
                     " also left out " +
                     std::to_string(result.marked_elsewhere) +
                     " records of other disks whose names begin with " +
                     std::string(kDeletedMarker, 8) + ", the deleted marker");
      }
      filed.emplace(disk, path);
      if (update->diskettes() == kDiskettesPerReplacement) {
        if (!PutInPlace(context, output, *update, facts)) return 2;
        update.emplace(context.files(), kSlots);
      }
    } catch (const DriveUnreadable&) {
      context.files().CloseAll();
      const std::string detail = drives.FailureDetail();
      output.Error(path + ": " + context.DriveErrorText() +
                   (detail.empty() ? "" : ": " + detail));
      status = 1;
    } catch (const StepQuit&) {
      // The catalogue's own files failed: the next paths would fail alike.
      context.files().CloseAll();
      facts.Discard();
      output.Error(std::string(kCatalogFile) + ": " + context.ErrorText() +
                   ": the catalogue could not be written; " + path +
                   " and the paths after it were not added");
      return 2;
    }
  }
  return PutInPlace(context, output, *update, facts) ? status : 2;
}

}  // namespace vorplex
