// What the command line asks for, read from the arguments alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorplex {

enum class Command {
  kAdd,
  kFind,
  kList,
  kDisks,
  kDuplicates,
  kHelp,
  kVersion,
  kRemove
};
enum class ExportFormat { kText, kCsv };
// How `add` numbers its diskettes.
enum class DiskNumbering { kAfterLargest, kFromFirst, kFromName };

struct CommandRequest {
  Command command = Command::kHelp;
  ExportFormat format = ExportFormat::kText;
  DiskNumbering numbering = DiskNumbering::kAfterLargest;
  int16_t first_disk = 0;  // with kFromFirst
  char drive = 'A';
  std::vector<std::string> paths;  // add
  bool contents = false;           // add: a device's files read and hashed
  bool subdirectories = false;     // add: the folders' files become records
  std::vector<int16_t> removed;    // remove: the disks whose records go
  std::string text;                // find
  bool glob = false;               // find: `text` is a shell pattern
  bool long_listing = false;       // list: with the files' facts
  std::optional<int16_t> disk;     // list: the records of this disk alone
  bool by_content = false;         // duplicates: files of the same content
};

// The request of `arguments` (the program's name left out); on a mistake,
// none and a one-line message in `error`.
std::optional<CommandRequest> ParseCommandLine(
    const std::vector<std::string>& arguments, std::string& error);

}  // namespace vorplex
