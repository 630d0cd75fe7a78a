/*
 * Checks how a list of arguments becomes a CommandRequest, without running any command. Accepted
 * lines are turned back into one line of text by Describe, so a table can state the whole expected
 * request; refused ones are compared by their error text. Both tables feed ParseCommandLine
 * directly, so no shell quoting is involved and an empty argument can be given as such.
 */
#include "app/command_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorplex::testing {
namespace {

// A request as one line of text, so that a table can state it.
std::string Describe(const CommandRequest& request) {
  // Indexed by the value of the enumerator, so the order here must be that of Command. A new
  // command needs its name at the matching place, or the lookup gives a wrong name or reads past
  // the end.
  static const char* const kCommands[] = {"add",     "find",       "list",
                                          "disks",   "duplicates", "help",
                                          "version", "remove"};
  std::string text = kCommands[static_cast<int>(request.command)];
  if (request.command == Command::kAdd) {
    static const char* const kNumbering[] = {"after-largest", "from ",
                                             "from-name"};
    text += std::string(" ") + kNumbering[static_cast<int>(request.numbering)];
    // The first number is meaningful only for this way of numbering, so it is left out of the text
    // for the other two.
    if (request.numbering == DiskNumbering::kFromFirst) {
      text += std::to_string(request.first_disk);
    }
    text += std::string(" drive ") + request.drive;
    for (const std::string& path : request.paths) text += " [" + path + "]";
    if (request.contents) text += " contents";
    if (request.subdirectories) text += " subdirectories";
  }
  if (request.command == Command::kRemove) {
    text += " disks";
    for (int16_t disk : request.removed) text += " " + std::to_string(disk);
  }
  if (request.command == Command::kFind) {
    text += (request.glob ? " glob [" : " [") + request.text + "]";
  }
  if (request.command == Command::kList || request.command == Command::kDisks ||
      request.command == Command::kDuplicates) {
    text += request.format == ExportFormat::kCsv ? " csv" : " text";
  }
  // These three are printed for whichever command was given, unlike the fields above. If the
  // parser set one of them for a command that should not have it, the text would no longer match
  // its row.
  if (request.long_listing) text += " long";
  if (request.disk) text += " disk " + std::to_string(*request.disk);
  if (request.by_content) text += " content";
  return text;
}

TEST(ParseCommandLine, ReadsEveryCommandAndOption) {
  struct Case {
    std::vector<std::string> arguments;
    std::string request;
  };
  // Options may stand before or after the paths and take their value as the next argument or after
  // an equals sign. A negative value such as -3 is still a value, not an option. After `--`
  // everything is a path, so `--disk` is filed as one. A lower-case drive is accepted and stored
  // as B, and `list --help` becomes help. For remove, bare numbers after the first `--disk` join
  // the list in the order given.
  const std::vector<Case> cases = {
      {{"add", "a.img"}, "add after-largest drive A [a.img]"},
      {{"add", "--disk", "7", "a.img", "b.img"},
       "add from 7 drive A [a.img] [b.img]"},
      {{"add", "a.img", "--disk=-32768"}, "add from -32768 drive A [a.img]"},
      {{"add", "--disk", "32767", "a"}, "add from 32767 drive A [a]"},
      {{"add", "--number-from-name", "--drive", "b", "x-1.img"},
       "add from-name drive B [x-1.img]"},
      {{"add", "--drive=B", "--", "--disk", "-"},
       "add after-largest drive B [--disk] [-]"},
      {{"find", "dos"}, "find [dos]"},
      {{"find", "--", "-x"}, "find [-x]"},
      {{"list"}, "list text"},
      {{"list", "--format=csv"}, "list csv"},
      {{"duplicates", "--format", "text"}, "duplicates text"},
      {{"duplicates", "--format=csv"}, "duplicates csv"},
      {{"find", "--glob", "GAME?.*"}, "find glob [GAME?.*]"},
      {{"find", "--glob=*.[ch]"}, "find glob [*.[ch]]"},
      {{"list", "--long", "--disk", "-3"}, "list text long disk -3"},
      {{"list", "--disk=12", "--format=csv"}, "list csv disk 12"},
      {{"disks"}, "disks text"},
      {{"disks", "--format", "csv"}, "disks csv"},
      {{"duplicates", "--content", "--format=csv"}, "duplicates csv content"},
      {{"--help"}, "help"},
      {{"-h"}, "help"},
      {{"list", "--help"}, "help"},
      {{"--version"}, "version"},
      {{"add", "--subdirectories", "a.img", "--contents"},
       "add after-largest drive A [a.img] contents subdirectories"},
      {{"remove", "--disk", "3", "5"}, "remove disks 3 5"},
      {{"remove", "--disk=3", "--disk", "-2", "7"}, "remove disks 3 -2 7"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto request = ParseCommandLine(c.arguments, error);
    // ASSERT and not EXPECT, because the next line reads through `request`, which holds nothing
    // after a refusal.
    ASSERT_TRUE(request) << c.request << ": " << error;
    EXPECT_EQ(Describe(*request), c.request);
  }
}

TEST(ParseCommandLine, MistakesGiveOneLineEach) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  // The texts carry neither the program's name nor the pointer to the help; the program adds those
  // when it prints them. An option that belongs to another command is called unknown, and is
  // quoted as typed, with its value if that was attached. The numbers 32768 and -32769 lie one
  // past either end of the range, and '1x' shows that digits followed by other text are refused
  // rather than cut short.
  const std::vector<Case> cases = {
      {{"frob"}, "unknown command 'frob'"},
      {{"--frob"}, "unknown option '--frob'"},
      {{"disks", "--disk", "3"}, "unknown option '--disk'"},
      {{"disks", "--long"}, "unknown option '--long'"},
      {{"list", "--content"}, "unknown option '--content'"},
      {{"find", "--glob"}, "option --glob needs a value"},
      {{"find", "--glob", "A*", "B*"}, "find --glob needs exactly one PATTERN"},
      {{"list", "--disk", "x"},
       "--disk needs a whole number from -32768 to 32767, not 'x'"},
      {{"find", "--format=csv", "x"}, "unknown option '--format=csv'"},
      {{"add"}, "add needs the path of at least one diskette or image"},
      {{"add", "--disk"}, "option --disk needs a value"},
      {{"add", "--disk", "32768", "a"},
       "--disk needs a whole number from -32768 to 32767, not '32768'"},
      {{"add", "--disk=-32769", "a"},
       "--disk needs a whole number from -32768 to 32767, not '-32769'"},
      {{"add", "--disk", "1x", "a"},
       "--disk needs a whole number from -32768 to 32767, not '1x'"},
      {{"add", "--disk", "", "a"},
       "--disk needs a whole number from -32768 to 32767, not ''"},
      {{"add", "--disk", "1", "--number-from-name", "a"},
       "give one of --disk and --number-from-name, once"},
      {{"add", "--disk", "1", "--disk", "2", "a"},
       "give one of --disk and --number-from-name, once"},
      {{"add", "--drive", "C", "a"}, "--drive is A or B, not 'C'"},
      {{"remove"}, "remove needs --disk and at least one disk number"},
      {{"remove", "3"}, "remove needs --disk and at least one disk number"},
      {{"remove", "--disk", "3", "x"},
       "--disk needs a whole number from -32768 to 32767, not 'x'"},
      {{"remove", "--disk", "3", "--contents"}, "unknown option '--contents'"},
      {{"list", "--subdirectories"}, "unknown option '--subdirectories'"},
      {{"find"}, "find needs exactly one TEXT"},
      {{"find", "a", "b"}, "find needs exactly one TEXT"},
      {{"list", "extra"}, "unexpected argument 'extra'"},
      {{"list", "--format=xml"}, "--format is text or csv, not 'xml'"},
      {{"--version", "x"}, "--version takes no arguments"},
  };
  // EXPECT lets the remaining rows run after a failure. `error` is new for each row, so a message
  // from the row before cannot satisfy the comparison.
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseCommandLine(c.arguments, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace vorplex::testing
