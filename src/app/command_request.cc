/*
 * Turns the argument list into a CommandRequest without touching files or output. ParseCommandLine
 * names the command from the first argument, lets ParseOptions walk the rest, and then checks the
 * operands that were set aside, because how many are allowed depends on the command.
 * ArgumentReader is the single cursor over the arguments, so an option that takes its value from
 * the next argument also consumes it. The first mistake stops the parse with its message in the
 * error string.
 */
#include "app/command_request.h"

#include <charconv>
#include <string_view>

namespace vorplex {
namespace {

// The arguments after the command, with the value of an option given as
// "--name=value" or as the next argument.
class ArgumentReader {
 public:
  // Keeps a reference, so the argument vector must outlive the reader.
  ArgumentReader(const std::vector<std::string>& arguments, size_t first)
      : arguments_(arguments), next_(first) {}

  bool Done() const { return next_ >= arguments_.size(); }
  // Call only while Done() is false; there is no bounds check.
  const std::string& Next() { return arguments_[next_++]; }

  // The value of option `name` when `argument` is that option.
  std::optional<std::string> ValueOf(std::string_view name,
                                     const std::string& argument,
                                     std::string& error) {
    // The caller has already matched the argument with IsOption, so if it isn't the bare name it
    // is the name, '=' and a value: "--disk=5" is cut at 7 and gives "5". "--disk=" gives an empty
    // value, not a missing one. In the two-argument form the next argument is taken even if it
    // starts with a dash, so "--disk -5" works.
    if (argument == name) {
      if (Done()) {
        error = "option " + std::string(name) + " needs a value";
        return std::nullopt;
      }
      return Next();
    }
    return argument.substr(name.size() + 1);
  }

 private:
  const std::vector<std::string>& arguments_;
  size_t next_;
};

// Whether `argument` is option `name`, alone or with "=value".
bool IsOption(std::string_view argument, std::string_view name) {
  // The '=' test keeps a longer word such as "--diskette" from passing as "--disk".
  return argument == name ||
         (argument.starts_with(name) && argument.size() > name.size() &&
          argument[name.size()] == '=');
}

bool ParseDisk(const std::string& text, int16_t& disk, std::string& error) {
  int value = 0;
  const char* end = text.data() + text.size();
  // Reading into an int first lets 40000 be seen and refused, where a direct cast to int16_t would
  // wrap it to -25536. The number must fill the whole text: "12x" stops at the x and fails, as
  // does a leading blank or plus sign.
  auto [stop, status] = std::from_chars(text.data(), end, value);
  if (text.empty() || status != std::errc() || stop != end ||
      value < INT16_MIN || value > INT16_MAX) {
    error =
        "--disk needs a whole number from -32768 to 32767, not '" + text + "'";
    return false;
  }
  disk = static_cast<int16_t>(value);
  return true;
}

bool ParseFormat(const std::string& text, ExportFormat& format,
                 std::string& error) {
  if (text == "text") {
    format = ExportFormat::kText;
  } else if (text == "csv") {
    format = ExportFormat::kCsv;
  } else {
    error = "--format is text or csv, not '" + text + "'";
    return false;
  }
  return true;
}

bool ParseDrive(const std::string& text, char& drive, std::string& error) {
  if (text == "A" || text == "a" || text == "B" || text == "b") {
    // Clearing bit 0x20 makes the letter upper case: 'b' (0x62) becomes 'B' (0x42).
    drive = static_cast<char>(text[0] & ~0x20);
    return true;
  }
  error = "--drive is A or B, not '" + text + "'";
  return false;
}

// --disk and --number-from-name: one of them, once.
bool NumberOnce(bool& numbered, std::string& error) {
  // Both options share the flag, so "--disk 1 --disk 2" is refused as well as a mix of the two.
  if (numbered) {
    error = "give one of --disk and --number-from-name, once";
    return false;
  }
  numbered = true;
  return true;
}

bool ParseOptions(ArgumentReader& reader, CommandRequest& request,
                  std::vector<std::string>& operands, std::string& error) {
  bool only_operands = false;
  bool numbered = false;
  while (!reader.Done()) {
    const std::string& argument = reader.Next();
    // A lone "-" is an operand. A negative disk number given as an operand needs "--" before it,
    // as in "remove --disk 3 -- -5"; otherwise it is taken for an unknown option.
    if (only_operands || argument == "-" || !argument.starts_with("-")) {
      operands.push_back(argument);
      continue;
    }
    const bool adds = request.command == Command::kAdd;
    const bool lists = request.command == Command::kList;
    const bool exports = lists || request.command == Command::kDuplicates ||
                         request.command == Command::kDisks;
    if (argument == "--") {
      only_operands = true;
    } else if (argument == "--help" || argument == "-h") {
      // Replaces the command and stops reading, so later arguments are not checked, though a
      // mistake before this point has already failed.
      request.command = Command::kHelp;
      return true;
    } else if (adds && IsOption(argument, "--disk")) {
      auto value = reader.ValueOf("--disk", argument, error);
      if (!value || !ParseDisk(*value, request.first_disk, error)) return false;
      if (!NumberOnce(numbered, error)) return false;
      request.numbering = DiskNumbering::kFromFirst;
    } else if (adds && argument == "--number-from-name") {
      if (!NumberOnce(numbered, error)) return false;
      request.numbering = DiskNumbering::kFromName;
    } else if (adds && argument == "--contents") {
      request.contents = true;
    } else if (adds && argument == "--subdirectories") {
      request.subdirectories = true;
    } else if (request.command == Command::kRemove &&
               IsOption(argument, "--disk")) {
      auto value = reader.ValueOf("--disk", argument, error);
      int16_t disk = 0;
      if (!value || !ParseDisk(*value, disk, error)) return false;
      // Repeated --disk options add up here, whereas for list the last one wins.
      request.removed.push_back(disk);
    } else if (adds && IsOption(argument, "--drive")) {
      auto value = reader.ValueOf("--drive", argument, error);
      if (!value || !ParseDrive(*value, request.drive, error)) return false;
    } else if (lists && IsOption(argument, "--disk")) {
      auto value = reader.ValueOf("--disk", argument, error);
      int16_t disk = 0;
      if (!value || !ParseDisk(*value, disk, error)) return false;
      request.disk = disk;
    } else if (lists && argument == "--long") {
      request.long_listing = true;
    } else if (request.command == Command::kFind &&
               IsOption(argument, "--glob")) {
      auto value = reader.ValueOf("--glob", argument, error);
      if (!value) return false;
      request.glob = true;
      // Filed as an operand so that the count check in ParseCommandLine also catches a TEXT given
      // beside the pattern, or a second --glob.
      operands.push_back(*value);
    } else if (request.command == Command::kDuplicates &&
               argument == "--content") {
      request.by_content = true;
    } else if (exports && IsOption(argument, "--format")) {
      auto value = reader.ValueOf("--format", argument, error);
      if (!value || !ParseFormat(*value, request.format, error)) return false;
    } else {
      error = "unknown option '" + argument + "'";
      return false;
    }
  }
  return true;
}

std::optional<Command> CommandNamed(std::string_view name) {
  if (name == "add") return Command::kAdd;
  if (name == "remove") return Command::kRemove;
  if (name == "find") return Command::kFind;
  if (name == "list") return Command::kList;
  if (name == "disks") return Command::kDisks;
  if (name == "duplicates") return Command::kDuplicates;
  if (name == "--help" || name == "-h" || name == "help") {
    return Command::kHelp;
  }
  if (name == "--version") return Command::kVersion;
  return std::nullopt;
}

}  // namespace

std::optional<CommandRequest> ParseCommandLine(
    const std::vector<std::string>& arguments, std::string& error) {
  CommandRequest request;
  error.clear();
  // No arguments at all yields the default request, which is kHelp.
  if (arguments.empty()) return request;
  const auto command = CommandNamed(arguments[0]);
  if (!command) {
    error = arguments[0].starts_with("-")
                ? "unknown option '" + arguments[0] + "'"
                : "unknown command '" + arguments[0] + "'";
    return std::nullopt;
  }
  request.command = *command;
  if (*command == Command::kHelp || *command == Command::kVersion) {
    if (arguments.size() > 1) {
      error = arguments[0] + " takes no arguments";
      return std::nullopt;
    }
    return request;
  }
  ArgumentReader reader(arguments, 1);
  std::vector<std::string> operands;
  if (!ParseOptions(reader, request, operands, error)) return std::nullopt;
  // Must come before the operand checks, or "add --help" would fail for want of a path.
  if (request.command == Command::kHelp) return request;
  switch (request.command) {
    case Command::kAdd:
      if (operands.empty()) {
        error = "add needs the path of at least one diskette or image";
        return std::nullopt;
      }
      request.paths = std::move(operands);
      break;
    case Command::kRemove:
      // The numbers after the first --disk are disks to remove as well.
      for (const std::string& operand : operands) {
        int16_t disk = 0;
        // The emptiness test comes first, so "remove 3" is told that --disk is missing. Operands
        // follow all --disk values whatever their place: "remove 4 --disk 3 5" gives 3, 4, 5.
        if (request.removed.empty() || !ParseDisk(operand, disk, error)) {
          if (request.removed.empty()) {
            error = "remove needs --disk and at least one disk number";
          }
          return std::nullopt;
        }
        request.removed.push_back(disk);
      }
      if (request.removed.empty()) {
        error = "remove needs --disk and at least one disk number";
        return std::nullopt;
      }
      break;
    case Command::kFind:
      // An empty string still counts as one operand and is accepted.
      if (operands.size() != 1) {
        error = request.glob ? "find --glob needs exactly one PATTERN"
                             : "find needs exactly one TEXT";
        return std::nullopt;
      }
      request.text = operands[0];
      break;
    // list, disks and duplicates take options only.
    default:
      if (!operands.empty()) {
        error = "unexpected argument '" + operands[0] + "'";
        return std::nullopt;
      }
  }
  return request;
}

}  // namespace vorplex
