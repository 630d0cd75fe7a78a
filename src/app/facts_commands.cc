// disks, list --long and --disk, find --glob and duplicates --content: the
// catalogue's records with the facts beside them.
#include <fnmatch.h>

#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands.h"
#include "app/query_lines.h"
#include "catalog/catalog_listing.h"
#include "facts/checked_facts.h"
#include "facts/facts_store.h"
#include "platform/drives/sha256.h"
#include "shell/text.h"

namespace vorplex {
namespace {

// The facts of the folder, read alone; what went wrong told on standard
// error.
std::unique_ptr<FactsStore> OpenFacts(CommandOutput& output) {
  auto store = FactsStore::Open(".", FactsStore::Mode::kRead);
  for (const std::string& notice : store->notices()) output.Error(notice);
  return store;
}

// The facts that hold for the catalogue; the catalogue is closed again.
CheckedFacts CheckedFactsOf(CommandContext& context, FactsStore& store) {
  // The check reads through `files()`, so the files are closed only once it has its result. A
  // caller that then lists the catalogue starts from closed files.
  CheckedFacts checked = CheckFacts(context.files(), store);
  context.files().CloseAll();
  return checked;
}

// The result views the same bytes as `field`, so it lives no longer than they do; a field of
// nothing but blanks and zero bytes comes out empty.
std::string_view Trimmed(std::string_view field) {
  while (!field.empty() && (field.back() == ' ' || field.back() == '\0')) {
    field.remove_suffix(1);
  }
  return field;
}

// "YYYY-MM-DD HH:MM:SS" of a FAT date and time; empty for no date.
// Each field of a FAT date and time is below 100 but the year, below 10,000.
std::string DosTimeText(uint16_t date, uint16_t time) {
  // The date word alone decides: with a zero date the time is dropped, whatever it holds.
  if (date == 0) return {};
  std::string text = "0000-00-00 00:00:00";
  // Writes the digits backwards from just before `end` over the zeros of the template, which
  // therefore serve as padding: 3 put at 7 changes only text[6] and gives "03", and 0 writes
  // nothing. Nothing checks the width, so a value with too many digits would run into the field to
  // its left.
  const auto put = [&](size_t end, int value) {
    for (size_t at = end; value != 0; value /= 10) {
      text[--at] = static_cast<char>('0' + value % 10);
    }
  };
  // Seven bits of years since 1980, four of month, five of day: 0x2A6B gives 21, 3 and 11, so
  // "2001-03-11". The year ends at 2107 and so keeps to four digits.
  put(4, 1980 + (date >> 9));
  put(7, (date >> 5) & 15);
  put(10, date & 31);
  // Five bits of hours, six of minutes, five of two-second steps: 0x6D2F gives 13, 41 and 15, so
  // "13:41:30". Values out of a clock's range are printed as stored, up to 62 seconds, which still
  // fits two digits.
  put(13, time >> 11);
  put(16, (time >> 5) & 63);
  put(19, (time & 31) * 2);
  return text;
}

// The local time of a number of seconds since 1970 as "YYYY-MM-DD
// HH:MM:SS", the last one kept: the disks of a run share their time.
class LocalTimes {
 public:
  // The reference is to the kept text, so the next call with another time changes what it shows;
  // use or copy it before then.
  const std::string& TextOf(int64_t seconds) {
    // `seconds_` starts at 0, so without the test for empty text a first call for second 0 would
    // return the empty string as if it had been converted.
    if (seconds == seconds_ && !text_.empty()) return text_;
    seconds_ = seconds;
    // Cleared before the conversion, so that a time `localtime_r` refuses gives an empty text and
    // not that of the disk before.
    text_.clear();
    const time_t when = static_cast<time_t>(seconds);
    struct tm local;
    if (localtime_r(&when, &local) == nullptr) return text_;
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    text_ = text;
    return text_;
  }

 private:
  int64_t seconds_ = 0;
  std::string text_;
};

// The letters of the DOS attributes set: R, H, S and A.
std::string AttributesText(uint8_t attributes) {
  // The letters come in this fixed order, so read-only with archive is "RA"; other bits add
  // nothing.
  std::string text;
  if ((attributes & kAttributeReadOnly) != 0) text += 'R';
  if ((attributes & kAttributeHidden) != 0) text += 'H';
  if ((attributes & kAttributeSystem) != 0) text += 'S';
  if ((attributes & kAttributeArchive) != 0) text += 'A';
  return text;
}

// The SHA-256 of a file's content, "unreadable", or empty when not read.
std::string ContentText(const FileContent& content) {
  switch (content.state) {
    case FileContent::State::kRead:
      return HexText(content.sha256);
    case FileContent::State::kUnreadable:
      return "unreadable";
    case FileContent::State::kNotRead:
      break;
  }
  return {};
}

void PutHeader(LineFields& line, const std::vector<std::string_view>& names) {
  for (std::string_view name : names) line.Field(name);
  line.Put();
}

}  // namespace

int DisksCommand(CommandContext& context, CommandOutput& output,
                 ExportFormat format) {
  return RunQuery(context, output, [&] {
    LineFields line(output, format);
    // The header goes out before the test for a catalogue, so comma-separated output has its
    // column names even when there are no rows.
    if (format == ExportFormat::kCsv) {
      PutHeader(line, {"disk", "files", "label", "form", "source", "scanned"});
    }
    if (NoCatalogue(context, output)) return 0;
    auto store = OpenFacts(output);
    LocalTimes times;
    ForEachCheckedDisk(
        context.files(), *store, FactsStore::DiskFields::kListed,
        [&](int16_t number, int64_t records, const StoredDisk* disk) {
          line.Number(number).Number(records);
          // A disk without stored facts still gets four empty fields, so that its row has the six
          // columns of the header.
          if (disk == nullptr) {
            line.Field("").Field("").Field("").Field("");
          } else {
            line.Field(disk->facts.volume ? disk->facts.volume->label : "")
                .Field(disk->facts.form)
                .HostField(disk->facts.source)
                .Field(times.TextOf(disk->scanned_at));
          }
          line.Put();
        });
    context.files().CloseAll();
    return 0;
  });
}

int ListFactsCommand(CommandContext& context, CommandOutput& output,
                     const CommandRequest& request) {
  return RunQuery(context, output, [&] {
    LineFields line(output, request.format);
    if (request.format == ExportFormat::kCsv) {
      std::vector<std::string_view> names = {"name", "disk", "description",
                                             "version"};
      if (request.long_listing) {
        names.insert(names.end(),
                     {"folder", "size", "modified", "attributes", "sha256"});
      }
      PutHeader(line, names);
    }
    if (NoCatalogue(context, output)) return 0;
    // Declared in this order because locals are destroyed in reverse: `facts` goes before the
    // store and the check result it is built from.
    std::unique_ptr<FactsStore> store;
    std::optional<CheckedFacts> checked;
    std::optional<RecordFacts> facts;
    if (request.long_listing) {
      store = OpenFacts(output);
      // This must come before the listing below, since it closes the catalogue's files when it is
      // done.
      checked = CheckedFactsOf(context, *store);
      facts.emplace(*store, *checked);
    }
    ListCatalogue(context.files(), ListedRecords::kWhole,
                  [&](std::span<const uint8_t> image) {
                    const int16_t disk = CatalogRecord::DiskNumberOf(image);
                    // Records of other disks leave here, so `facts->Next` is called only for the
                    // records that are printed, in the order of the listing.
                    if (request.disk && disk != *request.disk) return;
                    const std::string_view name =
                        CatalogRecord::FileNameOf(image);
                    line.Field(name)
                        .Number(disk)
                        .Field(CatalogRecord::DescriptionOf(image))
                        .Field(CatalogRecord::VersionOf(image));
                    // `facts` is filled only for a long listing, so it also tells which of the two
                    // row shapes to write: four fields or nine.
                    if (!facts) {
                      line.Put();
                      return;
                    }
                    const FileFacts* file = facts->Next(disk, Trimmed(name));
                    if (file == nullptr) {
                      line.Field("").Field("").Field("").Field("").Field("");
                    } else if (!file->directory_known) {
                      // Without the directory entry, the size, date and attributes stay empty
                      // rather than appear as real values; the folder and the content's hash are
                      // still shown.
                      line.Field(file->folder).Field("").Field("").Field("");
                      line.Field(ContentText(file->content));
                    } else {
                      line.Field(file->folder)
                          .Number(static_cast<int64_t>(file->size))
                          .Field(DosTimeText(file->dos_date, file->dos_time))
                          .Field(AttributesText(file->attributes))
                          .Field(ContentText(file->content));
                    }
                    line.Put();
                  });
    return 0;
  });
}

int FindGlobCommand(CommandContext& context, CommandOutput& output,
                    const std::string& pattern) {
  return RunQuery(context, output, [&] {
    const std::optional<std::string> typed = Cp437FromUtf8(pattern);
    // The pattern is tested first, so `NoCatalogue` is not called for one that is empty or cannot
    // be written in code page 437. Each of the three cases returns 1, the same as no match.
    if (!typed || typed->empty() || NoCatalogue(context, output)) return 1;
    // `fnmatch` without flags heeds case, so pattern and name are both put in upper case: "*.c"
    // becomes "*.C" and finds "Main.c".
    const std::string upper = UpperCase(*typed);
    bool found = false;
    LineFields line(output, ExportFormat::kText);
    ListCatalogue(context.files(), ListedRecords::kWhole,
                  [&](std::span<const uint8_t> image) {
                    // The padding has to go before the match, or "*.C" would fail on a name
                    // followed by blanks. The copy into a string also gives `fnmatch` the closing
                    // zero byte it needs.
                    const std::string name =
                        UpperCase(Trimmed(CatalogRecord::FileNameOf(image)));
                    if (fnmatch(upper.c_str(), name.c_str(), 0) != 0) return;
                    found = true;
                    line.Field(CatalogRecord::FileNameOf(image))
                        .Number(CatalogRecord::DiskNumberOf(image))
                        .Field(CatalogRecord::DescriptionOf(image))
                        .Put();
                  });
    return found ? 0 : 1;
  });
}

int ContentDuplicatesCommand(CommandContext& context, CommandOutput& output,
                             ExportFormat format) {
  return RunQuery(context, output, [&] {
    LineFields line(output, format);
    if (format == ExportFormat::kCsv) {
      PutHeader(line, {"group", "size", "sha256", "disk", "folder", "name"});
    }
    if (NoCatalogue(context, output)) return 0;
    auto store = OpenFacts(output);
    const CheckedFacts checked = CheckedFactsOf(context, *store);
    std::vector<StoredFile> files;
    // Files of disks that did not pass the check are dropped before grouping, so a group may
    // shrink to a single file; that one has no twin and is not printed.
    for (StoredFile& file : store->FilesSharingContent()) {
      if (checked.disks.contains(file.disk)) files.push_back(std::move(file));
    }
    int64_t group = 0;
    // Each pass takes one run of neighbours with equal size and hash. This relies on the store
    // giving files of the same content next to each other; a run that was split would count as two
    // groups.
    for (size_t first = 0; first < files.size();) {
      size_t end = first + 1;
      bool twins = false;  // on another disk or under another name
      const FileFacts& one = files[first].file;
      while (end < files.size() && files[end].file.size == one.size &&
             files[end].file.content.sha256 == one.content.sha256) {
        // Comparing with the first file is enough: if none differs from it, they all share one
        // disk and name. Copies in two folders of one disk under the same name are thus no twins,
        // but a third copy under another name brings all three into the output.
        twins |= files[end].disk != files[first].disk ||
                 files[end].file.name != one.name;
        ++end;
      }
      // Only printed groups are counted, so the group numbers run from 1 without gaps.
      if (twins) {
        ++group;
        for (size_t i = first; i < end; ++i) {
          const FileFacts& file = files[i].file;
          line.Number(group)
              .Number(static_cast<int64_t>(file.size))
              .Field(HexText(file.content.sha256))
              .Number(files[i].disk)
              .Field(file.folder)
              .Field(file.name)
              .Put();
        }
      }
      first = end;
    }
    return 0;
  });
}

}  // namespace vorplex
