/*
 * Prompts for a line, lets a LineEditor build it from the keyboard's keys, and converts it with a
 * value rule. A rejected line brings a notice and a fresh prompt with an empty editor, until the
 * rule accepts one.
 */
#include "shell/line_input.h"

#include "shell/line_editor.h"
#include "shell/session.h"

namespace vorplex {
namespace {

// Shows the prompt with its "? " and edits one line until Enter; Ctrl+C or
// Ctrl+Break ends the program.
std::string TypedLine(Session& program, std::string_view prompt) {
  Console& console = program.console();
  console.PrintText(Target::kScreen, std::string(prompt) + "? ", false);
  // The editor takes its origin from the console's cursor, so it must be created after the prompt
  // is printed.
  LineEditor editor(console);
  for (;;) {
    switch (editor.Apply(program.keyboard().TakeKey())) {
      case LineEditor::Outcome::kEditing:
        break;
      case LineEditor::Outcome::kDone:
        console.LineEnd(Target::kScreen);
        return editor.text();
      case LineEditor::Outcome::kBreak:
        // Apply returns from a break without resetting anything, so insert mode and cursor are put
        // right here; otherwise the notice could land inside the typed text.
        program.keyboard().Clear();
        console.set_insert_mode(false);
        editor.PlaceCursorAtEnd();
        console.PrintText(Target::kScreen, "*Break*", true);
        EndProgram(program);
    }
  }
}

template <class Value, class Rule>
Value ReadValue(Session& program, std::string_view prompt, Rule rule) {
  for (;;) {
    Value value{};
    // The line is a temporary that is gone after this statement, so a rule must copy what it
    // keeps.
    const ValueStatus status = rule(TypedLine(program, prompt), value);
    if (status == ValueStatus::kValid) return value;
    ShowRedoNotice(program, status);
  }
}

}  // namespace

std::string ReadLine(Session& program, std::string_view prompt) {
  return ReadValue<std::string>(program, prompt,
                                [](std::string_view line, std::string& value) {
                                  return TextValue(line, value);
                                });
}

int16_t ReadInteger(Session& program, std::string_view prompt) {
  return ReadValue<int16_t>(program, prompt,
                            [](std::string_view line, int16_t& value) {
                              return IntegerValue(line, value);
                            });
}

}  // namespace vorplex
