// What the query commands share: the fields of an output line, and the
// running of a query with its errors told in one line.
#pragma once

#include <charconv>
#include <cstdint>
#include <string_view>

#include "app/command_context.h"
#include "app/command_output.h"
#include "app/command_request.h"
#include "app/export_text.h"
#include "catalog/duplicate_pairs.h"
#include "catalog/records.h"
#include "shell/traps.h"

namespace vorplex {

// Thrown from a record callback once the reader of the output has gone.
struct OutputEnded {};

// The fields of one output line, tab- or comma-separated, written straight
// into the output.
class LineFields {
 public:
  LineFields(CommandOutput& output, ExportFormat format)
      : output_(output), csv_(format == ExportFormat::kCsv) {
    Start();
  }
  // A field of the catalogue or of a diskette, in code page 437.
  LineFields& Field(std::string_view cp437) {
    Separate(ExportFieldRoom(cp437.size()));
    end_ = PutExportField(end_, cp437, csv_);
    return *this;
  }
  // A field of the host's own text (a path), in UTF-8.
  LineFields& HostField(std::string_view utf8) {
    Separate(HostFieldRoom(utf8.size()));
    end_ = PutHostField(end_, utf8, csv_);
    return *this;
  }
  LineFields& Number(int64_t number) {
    Separate(kNumberRoom);
    end_ = std::to_chars(end_, end_ + kNumberRoom, number).ptr;
    return *this;
  }
  // Ends the line and starts the next one.
  void Put() {
    if (!output_.EndLine(end_)) throw OutputEnded();
    Start();
  }

 private:
  static constexpr size_t kNumberRoom = 24;
  // Room for the usual line: five fields of records and two numbers.
  static constexpr size_t kLineRoom =
      2 * ExportFieldRoom(kCatalogRecordLength) + 4 * kNumberRoom;

  void Start() {
    start_ = end_ = output_.LineRoom(kLineRoom);
    room_ = kLineRoom;
    first_ = true;
  }
  // Makes room for a separator and `bytes` more, and writes the separator.
  void Separate(size_t bytes) {
    const size_t written = static_cast<size_t>(end_ - start_);
    if (written + bytes + 1 > room_) {
      room_ = written + bytes + 1 + kLineRoom;
      start_ = output_.LineRoom(room_);
      end_ = start_ + written;
    }
    if (!first_) *end_++ = csv_ ? ',' : '\t';
    first_ = false;
  }

  CommandOutput& output_;
  bool csv_;
  char* start_ = nullptr;
  char* end_ = nullptr;
  size_t room_ = 0;
  bool first_ = true;
};

// The duplicate finder's pairs as lines of the output, numbered from 1.
class PairLines {
 public:
  PairLines(CommandOutput& output, ExportFormat format)
      : output_(output), csv_(format == ExportFormat::kCsv) {}
  void Put(const DuplicatePair& pair) {
    char* room = output_.LineRoom(PairLineRoom(pair));
    if (!output_.EndLines(PutPairLine(room, ++item_, pair, csv_))) {
      throw OutputEnded();
    }
  }

 private:
  CommandOutput& output_;
  bool csv_;
  int64_t item_ = 0;
};

// Runs `work`; a numbered error is told in one line and gives status 2, a
// reader that went ends the command quietly.
template <class Work>
int RunQuery(CommandContext& context, CommandOutput& output, Work&& work) {
  int status;
  try {
    status = work();
  } catch (const StepQuit&) {
    context.files().CloseAll();
    output.Error(context.ErrorText());
    return 2;
  } catch (const OutputEnded&) {
    status = 0;
  }
  context.files().CloseAll();
  return status;
}

// A query never makes the catalogue: where there is none, it reads as an
// empty one, and says so on standard error.
inline bool NoCatalogue(CommandContext& context, CommandOutput& output) {
  if (context.files().host().Exists(kCatalogFile)) return false;
  output.Error(std::string("no catalogue here (") + kCatalogFile +
               " is not in this folder)");
  return true;
}

}  // namespace vorplex
