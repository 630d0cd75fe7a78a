// TEMPORARY minimal line input; the full editor replaces this file.
#include "shell/line_input.h"

#include "shell/program.h"

namespace vorplex {
namespace {

std::string ReadTypedLine(Program& program, std::string_view prompt) {
  Console& console = program.console();
  console.PrintText(Target::kScreen, std::string(prompt) + "? ", false);
  std::string line;
  for (;;) {
    PcKey key = program.keyboard().TakeKey();
    if (key.extended()) continue;
    if (key.code == 13) break;
    if (key.code == 8) {
      if (!line.empty()) line.pop_back();
      continue;
    }
    line.push_back(static_cast<char>(key.code));
    console.PrintText(Target::kScreen, std::string(1, static_cast<char>(key.code)), false);
  }
  console.LineEnd(Target::kScreen);
  return line;
}

}  // namespace

ValueStatus TextValue(std::string_view line, std::string& value) {
  size_t start = line.find_first_not_of(" \t\n");
  if (start == std::string_view::npos) {
    value.clear();
    return ValueStatus::kValid;
  }
  std::string_view rest = line.substr(start);
  size_t end = rest.find_last_not_of(' ');
  value = std::string(rest.substr(0, end + 1));
  return ValueStatus::kValid;
}

ValueStatus IntegerValue(std::string_view line, int16_t& value) {
  std::string text;
  TextValue(line, text);
  value = static_cast<int16_t>(text.empty() ? 0 : std::stoi(text));
  return ValueStatus::kValid;
}

std::string ReadLine(Program& program, std::string_view prompt) {
  std::string value;
  TextValue(ReadTypedLine(program, prompt), value);
  return value;
}

int16_t ReadInteger(Program& program, std::string_view prompt) {
  int16_t value = 0;
  IntegerValue(ReadTypedLine(program, prompt), value);
  return value;
}

}  // namespace vorplex
