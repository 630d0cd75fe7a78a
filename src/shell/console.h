// The console rules of every screen and printout: colours, cursor with its
// pending line end, the fit rule, control characters, tabs and line ends, on
// either target.
#pragma once

#include <cstdint>
#include <exception>
#include <string_view>

#include "platform/terminal/terminal.h"
#include "shell/number_text.h"
#include "shell/printer_channel.h"
#include "shell/screen_buffer.h"
#include "shell/traps.h"

namespace vorplex {

enum class Target { kScreen, kPrinter };

class Console {
 public:
  Console(Traps& traps, Terminal& terminal, PrinterChannel& printer);

  // Foreground 0 to 31 (16 and up blink), background 0 to 15; others
  // raise 5.
  void SetColor(int foreground, int background);
  void ClearScreen();
  // Row 1 to 25, column 1 to 80; others raise 5. Drops a pending line end.
  void MoveCursor(int row, int column);

  void PrintText(Target target, std::string_view text, bool line_end);
  // One print statement of `text` and a line end on the printer.
  void PrintPrinterLine(std::string_view text) {
    if (!printer_.SendShortLine(text)) PrintPrinterStatement(text);
  }
  void PrintNumber(Target target, const Number& number, bool line_end);
  void TabTo(Target target, int column);
  void LineEnd(Target target);

  // MoveCursor and PrintText on the screen.
  void PrintAt(int row, int column, std::string_view text,
               bool line_end = true);

  // Writes `code` at the cursor as a glyph, never as a control: the echo
  // of a typed character. The cursor moves on as for printed text.
  void PrintGlyph(uint8_t code);
  // Puts the cursor in column 80 of `row` in the pending-line-end state, as
  // a character written into that column leaves it.
  void MoveCursorPastColumn80(int row);

  void Beep();
  // Hands the screen to the terminal: at every line end and clear (the
  // terminal limits how often it really draws), and `urgent` before a wait
  // for a key.
  void Refresh(bool urgent);
  void set_insert_mode(bool insert) { insert_mode_ = insert; }

  const ScreenBuffer& screen() const { return screen_; }
  PrinterChannel& printer() { return printer_; }
  int row() const { return row_; }
  int column() const { return column_; }
  bool line_end_pending() const { return pending_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  uint8_t attribute() const { return attribute_; }

 private:
  void ScreenText(std::string_view text);
  void ScreenCharacter(uint8_t code);
  void ScreenGlyph(uint8_t code);
  void ScreenLineEnd();
  void PrinterText(std::string_view text);
  void PrintPrinterStatement(std::string_view text);
  // Ends the line first when an item of `length` bytes breaks the fit rule.
  void FitItem(Target target, size_t length);
  // The print position: the column the next character goes to (81 while a
  // line end is pending).
  int Position(Target target) const;

  Traps& traps_;
  Terminal& terminal_;
  PrinterChannel& printer_;
  ScreenBuffer screen_;
  int foreground_ = 7;
  int background_ = 0;
  uint8_t attribute_ = 0x07;
  int row_ = 1;
  int column_ = 1;
  bool pending_ = false;
  bool insert_mode_ = false;
  // Rows written since the terminal was last handed the screen; at first
  // the whole screen.
  uint32_t changed_rows_ = kAllRows;
};

// One print statement: a run of items on one target of which only the last
// may end the line. On the printer the statement's bytes go out together
// when it ends, in one write.
//   PrintStatement(console).At(6, 30).Text("ADDING FILE ").Text(name).End();
class PrintStatement {
 public:
  explicit PrintStatement(Console& console, Target target = Target::kScreen)
      : console_(console), target_(target) {
    if (target_ == Target::kPrinter) {
      console_.printer().Hold();
      holding_ = true;
    }
  }
  // Sends a printer statement that was not ended; one cut short by an
  // exception is dropped (as is one left unended by a destructor that runs
  // while an exception passes).
  ~PrintStatement() noexcept(false) { Finish(); }
  PrintStatement(const PrintStatement&) = delete;
  PrintStatement& operator=(const PrintStatement&) = delete;

  PrintStatement& At(int row, int column) {
    console_.MoveCursor(row, column);
    return *this;
  }
  PrintStatement& Text(std::string_view text) {
    console_.PrintText(target_, text, false);
    return *this;
  }
  PrintStatement& Num(const Number& number) {
    console_.PrintNumber(target_, number, false);
    return *this;
  }
  PrintStatement& Tab(int column) {
    console_.TabTo(target_, column);
    return *this;
  }
  // Ends the statement with a line end.
  void End() {
    console_.LineEnd(target_);
    if (!holding_) return;
    holding_ = false;
    console_.printer().Release();
  }

 private:
  void Finish() {
    if (!holding_) return;
    holding_ = false;
    // Asked only here: the count costs a call into the runtime.
    if (std::uncaught_exceptions() > 0) {
      console_.printer().Abandon();
    } else {
      console_.printer().Release();
    }
  }

  Console& console_;
  Target target_;
  bool holding_ = false;
};

}  // namespace vorplex
