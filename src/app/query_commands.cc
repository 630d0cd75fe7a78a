// find, list and duplicates: the catalogue's records as lines of text.
#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands.h"
#include "app/export_text.h"
#include "app/query_lines.h"
#include "catalog/catalog_listing.h"
#include "catalog/duplicate_pairs.h"
#include "catalog/pending_sort.h"
#include "catalog/sort_catalog.h"
#include "functions/catalog_search.h"
#include "shell/text.h"

namespace vorplex {
namespace {

// Records read at a time by the listing: about 240 KB, so that a run stays
// in the processor's cache from its read to its lines.
constexpr int64_t kListedRun = 4096;
// Records whose lines are written at once into the output's room.
constexpr size_t kListedBatch = 128;
// Pairs of the duplicates written in one run on a worker.
constexpr int64_t kPairRun = 4096;

// A line for each record of the run, in order; false once the reader has
// gone.
bool PutRecordLines(RecordBlocks& records, CommandOutput& output, bool csv) {
  const RunOutput lines{
      .run_records = kListedRun,
      .room_per_record = kExportLineRoom,
      .convert = [csv](std::span<const uint8_t> images,
                       char* out) { return PutExportLines(out, images, csv); },
      .put = [&output](std::string_view bytes) { return output.Lines(bytes); },
  };
  if (!records.PutRunsOnWorkers(lines)) return false;
  // What is left: all of it on one core, or the records from a failed read.
  std::vector<uint8_t> images;
  for (auto run = records.NextRun(images, kListedRun); !run.empty();
       run = records.NextRun(images, kListedRun)) {
    constexpr size_t kBatchBytes = kListedBatch * kCatalogRecordLength;
    for (size_t at = 0; at < run.size(); at += kBatchBytes) {
      const auto batch =
          run.subspan(at, std::min(kBatchBytes, run.size() - at));
      char* room = output.LineRoom(kListedBatch * kExportLineRoom);
      if (!output.EndLines(PutExportLines(room, batch, csv))) return false;
    }
  }
  return true;
}

}  // namespace

int FindCommand(CommandContext& context, CommandOutput& output,
                const std::string& text) {
  return RunQuery(context, output, [&] {
    // Text the keyboard could not type matches nothing, as an empty text.
    const std::optional<std::string> typed = Cp437FromUtf8(text);
    if (!typed || typed->empty() || NoCatalogue(context, output)) return 1;
    bool found = false;
    LineFields line(output, ExportFormat::kText);
    FindRecords(context.files(), UpperCase(*typed),
                [&](const CatalogRecord& record) {
                  found = true;
                  line.Field(record.FileNameText())
                      .Number(record.disk_number)
                      .Field(record.DescriptionText())
                      .Put();
                });
    return found ? 0 : 1;
  });
}

int ListCommand(CommandContext& context, CommandOutput& output,
                ExportFormat format) {
  return RunQuery(context, output, [&] {
    LineFields line(output, format);
    if (format == ExportFormat::kCsv) {
      line.Field("name").Field("disk").Field("description").Field("version");
      line.Put();
    }
    if (NoCatalogue(context, output)) return 0;
    RecordBlocks records = OpenListing(context.files(), ListedRecords::kWhole);
    if (!PutRecordLines(records, output, format == ExportFormat::kCsv)) {
      throw OutputEnded();
    }
    return 0;
  });
}

int DuplicatesCommand(CommandContext& context, CommandOutput& output,
                      ExportFormat format) {
  return RunQuery(context, output, [&] {
    const bool no_catalogue = NoCatalogue(context, output);
    NoSortProgress progress;
    // A sort finds the pairs as it goes, so that the sorted copy is not
    // read again.
    SortedPairs sorted_pairs;
    const bool sorted = !no_catalogue && SortWhenFlagged(
                                             context.files(), context.random(),
                                             progress, [] {}, &sorted_pairs);
    if (format == ExportFormat::kCsv) {
      LineFields(output, format)
          .Field("item")
          .Field("name")
          .Field("disk")
          .Field("other_name")
          .Field("other_disk")
          .Field("note")
          .Put();
    }
    if (no_catalogue) return 0;
    if (sorted && sorted_pairs.Complete()) {
      const bool csv = format == ExportFormat::kCsv;
      DuplicatePair longest;
      longest.note = kLongestPairNote;
      if (!sorted_pairs.PutLines(PairRunOutput{
              .run_pairs = kPairRun,
              .room_per_pair = PairLineRoom(longest),
              .write =
                  [csv](char* out, int64_t item, const DuplicatePair& pair) {
                    return PutPairLine(out, item, pair, csv);
                  },
              .put =
                  [&output](std::string_view lines) {
                    return output.Lines(lines);
                  },
          })) {
        throw OutputEnded();
      }
      return 0;
    }
    PairLines lines(output, format);
    ScanDuplicatePairs(context.files(), PairScanReads::kWhereCached,
                       [&](const DuplicatePair& pair) { lines.Put(pair); });
    return 0;
  });
}

}  // namespace vorplex
