#include "shell/console.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vorplex {
namespace {

// Rows 1 to 24, which clearing and scrolling change.
constexpr uint32_t kScrollRows = kAllRows >> 1;

}  // namespace

Console::Console(Traps& traps, Terminal& terminal, PrinterChannel& printer)
    : traps_(traps), terminal_(terminal), printer_(printer) {}

void Console::SetColor(int foreground, int background) {
  traps_.Attempt([&] {
    if (foreground < 0 || foreground > 31 || background < 0 ||
        background > 15) {
      RaiseError(5);
    }
    foreground_ = foreground;
    background_ = background;
    int attribute = (background % 8) * 16 + foreground % 16;
    if (foreground >= 16) attribute += 128;
    attribute_ = static_cast<uint8_t>(attribute);
  });
}

void Console::ClearScreen() {
  screen_.ClearScrollArea(attribute_);
  changed_rows_ |= kScrollRows;
  row_ = 1;
  column_ = 1;
  pending_ = false;
  Refresh(false);
}

void Console::MoveCursor(int row, int column) {
  traps_.Attempt([&] {
    if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) {
      RaiseError(5);
    }
    row_ = row;
    column_ = column;
    pending_ = false;
  });
}

int Console::Position(Target target) const {
  if (target == Target::kPrinter) return printer_.head_column() + 1;
  return pending_ ? kScreenColumns + 1 : column_;
}

void Console::FitItem(Target target, size_t length) {
  // Fit rule: an item longer than the room left starts a new line, unless
  // the line is still empty.
  int position = Position(target);
  if (length != 0 && position != 1 &&
      length > static_cast<size_t>(kScreenColumns + 1 - position)) {
    LineEnd(target);
  }
}

void Console::PrintText(Target target, std::string_view text, bool line_end) {
  FitItem(target, text.size());
  if (target == Target::kPrinter) {
    printer_.Send(text);
  } else {
    ScreenText(text);
  }
  if (line_end) LineEnd(target);
}

void Console::PrintPrinterStatement(std::string_view text) {
  PrintStatement(*this, Target::kPrinter).Text(text).End();
}

void Console::PrintNumber(Target target, const Number& number, bool line_end) {
  NumberRoom room;
  const size_t length = NumberText(number, room).size();
  // Every number text is far shorter than the room.
  room[length] = ' ';
  PrintText(target, std::string_view(room.data(), length + 1), line_end);
}

void Console::TabTo(Target target, int column) {
  if (column < 1) column = 1;
  if (column > kScreenColumns) {
    column %= kScreenColumns;
    if (column == 0) column = 1;
  }
  if (Position(target) > column) LineEnd(target);
  int blanks = column - Position(target);
  if (blanks > 0) PrintText(target, std::string(blanks, ' '), false);
}

void Console::LineEnd(Target target) {
  if (target == Target::kPrinter) {
    printer_.SendLineEnd();
    return;
  }
  ScreenLineEnd();
  Refresh(false);
}

void Console::PrintAt(int row, int column, std::string_view text,
                      bool line_end) {
  MoveCursor(row, column);
  PrintText(Target::kScreen, text, line_end);
}

void Console::PrintGlyph(uint8_t code) { ScreenGlyph(code); }

void Console::MoveCursorPastColumn80(int row) {
  MoveCursor(row, kScreenColumns);
  if (row_ == row && column_ == kScreenColumns) pending_ = true;
}

void Console::Beep() { terminal_.Beep(); }

void Console::Refresh(bool urgent) {
  // Before a wait for a key nothing stays held: not the screen, and not the
  // bytes a file printer gathers.
  if (urgent) printer_.Flush();
  const uint32_t changed = changed_rows_;
  changed_rows_ = 0;
  terminal_.Show(screen_.cells(), CursorView{row_, column_, insert_mode_},
                 changed, urgent);
}

namespace {

// The codes that act as controls when printed on the screen.
constexpr bool IsScreenControl(uint8_t code) {
  return code == 7 || (code >= 9 && code <= 13) || (code >= 28 && code <= 31);
}

// Whether one of the eight bytes at `bytes` is below 32, where every
// control lies.
bool HasCodeBelow32(const char* bytes) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return ((word - kOnes * 32) & ~word & kOnes * 0x80) != 0;
}

}  // namespace

void Console::ScreenText(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    auto code = static_cast<uint8_t>(text[at]);
    if (IsScreenControl(code)) {
      ScreenCharacter(code);
      ++at;
      continue;
    }
    // A run of glyphs goes into the row at once, up to column 80.
    if (pending_) ScreenLineEnd();
    const size_t end = std::min(
        text.size(), at + static_cast<size_t>(kScreenColumns - column_ + 1));
    changed_rows_ |= 1u << (row_ - 1);
    const char* const glyphs = text.data() + at;
    const size_t room = end - at;
    size_t run = 0;
    while (run + 8 <= room && !HasCodeBelow32(glyphs + run)) run += 8;
    while (run < room && !IsScreenControl(static_cast<uint8_t>(glyphs[run]))) {
      ++run;
    }
    // Locals: a cell store could otherwise change the attribute and the
    // text as far as the compiler knows, and the copy would not vectorize.
    Cell* const cells = &screen_.at(row_, column_);
    const uint8_t attribute = attribute_;
    for (size_t i = 0; i < run; ++i) {
      cells[i] = Cell{static_cast<uint8_t>(glyphs[i]), attribute};
    }
    column_ += static_cast<int>(run);
    if (column_ > kScreenColumns) {
      column_ = kScreenColumns;
      pending_ = true;
    }
    at += run;
  }
}

void Console::ScreenCharacter(uint8_t code) {
  switch (code) {
    case 7:
      Beep();
      return;
    case 9: {
      // Blanks up to the next of the columns 9, 17, 25 ...
      do {
        ScreenGlyph(' ');
      } while (!pending_ && (column_ - 1) % 8 != 0);
      return;
    }
    case 10:
    case 13:
      ScreenLineEnd();
      return;
    case 11:
      row_ = 1;
      column_ = 1;
      pending_ = false;
      return;
    case 12:
      screen_.ClearScrollArea(attribute_);
      changed_rows_ |= kScrollRows;
      row_ = 1;
      column_ = 1;
      pending_ = false;
      return;
    case 28:
      pending_ = false;
      if (column_ < kScreenColumns) ++column_;
      return;
    case 29:
      pending_ = false;
      if (column_ > 1) --column_;
      return;
    case 30:
      pending_ = false;
      if (row_ > 1) --row_;
      return;
    case 31:
      pending_ = false;
      if (row_ < 24) ++row_;
      return;
    default:
      ScreenGlyph(code);
  }
}

void Console::ScreenGlyph(uint8_t code) {
  if (pending_) ScreenLineEnd();
  changed_rows_ |= 1u << (row_ - 1);
  screen_.at(row_, column_) = Cell{code, attribute_};
  if (column_ == kScreenColumns) {
    pending_ = true;
  } else {
    ++column_;
  }
}

void Console::ScreenLineEnd() {
  pending_ = false;
  column_ = 1;
  if (row_ < 24) {
    ++row_;
  } else {
    screen_.ScrollUp(attribute_);
    changed_rows_ |= kScrollRows;
    row_ = 24;
  }
}

}  // namespace vorplex
