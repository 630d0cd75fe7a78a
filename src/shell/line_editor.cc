/*
 * Turns keys into edits of one line held in text_ and echoes the result on the screen. Apply notes
 * the old length, changes text_, cursor_ and insert_ through the helpers, then has Show redraw the
 * whole text; a break returns before that redraw. Screen places are worked out from origin_, the
 * cell of the first character, which Show lowers when it scrolls, so nothing else may scroll the
 * screen while a line is being edited.
 */
#include "shell/line_editor.h"

#include <algorithm>

namespace vorplex {
namespace {

// Scan codes of the extended keys the editor knows.
constexpr uint8_t kScanBreak = 0;
constexpr uint8_t kScanHome = 71;
constexpr uint8_t kScanLeft = 75;
constexpr uint8_t kScanRight = 77;
constexpr uint8_t kScanEnd = 79;
constexpr uint8_t kScanInsert = 82;
constexpr uint8_t kScanDelete = 83;
constexpr uint8_t kScanCtrlLeft = 115;
constexpr uint8_t kScanCtrlRight = 116;
constexpr uint8_t kScanCtrlEnd = 117;

bool IsFunctionKey(uint8_t scan) {
  return (scan >= 59 && scan <= 68) || scan == 133 || scan == 134;
}

bool IsWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9');
}

// Rounds toward minus infinity, where C++ division rounds toward zero: cell -1 gives -1, not 0,
// and so lands in row 0, column 80. The divisor must be positive.
int64_t FloorDivide(int64_t a, int64_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace

LineEditor::LineEditor(Console& console) : console_(console) {
  const int row = console.row();
  // The next cell is the first of the following row: with the console on row 5, the origin is 5 *
  // 80 = 400, which PlaceOf maps to row 6, column 1.
  if (console.line_end_pending()) {
    origin_ = static_cast<int64_t>(row) * kScreenColumns;
    origin_after_column80_ = true;
  } else {
    origin_ =
        static_cast<int64_t>(row - 1) * kScreenColumns + (console.column() - 1);
  }
  // A line begun on row 25 stays there and never scrolls; for any other line Show makes room by
  // scrolling.
  bottom_row_ = row == kScreenRows ? kScreenRows : kScreenRows - 1;
}

LineEditor::Place LineEditor::PlaceOf(int64_t index) const {
  const int64_t cell = origin_ + index;
  return Place{static_cast<int>(FloorDivide(cell, kScreenColumns) + 1),
               static_cast<int>(cell - FloorDivide(cell, kScreenColumns) *
                                           kScreenColumns) +
                   1};
}

LineEditor::Outcome LineEditor::Apply(PcKey key) {
  // Show needs the length before the edit to blank the cells that a shorter text gives up.
  const size_t old_length = text_.size();
  if (key.extended()) {
    if (key.scan == kScanBreak) return Outcome::kBreak;
    ApplyExtended(key.scan);
  } else {
    switch (key.code) {
      case 3:
        return Outcome::kBreak;
      case 13:
        SetInsert(false);
        // The caller's line end must start from the end of the text, even when Enter is pressed in
        // the middle of it.
        cursor_ = text_.size();
        Show(old_length);
        return Outcome::kDone;
      case 8:
        if (cursor_ > 0) text_.erase(--cursor_, 1);
        break;
      case 9:
        Tab();
        break;
      case 27:
        text_.clear();
        cursor_ = 0;
        SetInsert(false);
        break;
      // Ctrl-letter aliases of the editing keys.
      case 2:
        ApplyExtended(kScanCtrlLeft);
        break;
      case 6:
        ApplyExtended(kScanCtrlRight);
        break;
      case 5:
        ApplyExtended(kScanCtrlEnd);
        break;
      case 11:
        ApplyExtended(kScanHome);
        break;
      case 14:
        ApplyExtended(kScanEnd);
        break;
      case 18:
        ApplyExtended(kScanInsert);
        break;
      case 21:
        text_.clear();
        cursor_ = 0;
        SetInsert(false);
        break;
      case 29:
        ApplyExtended(kScanLeft);
        break;
      case 28:
        ApplyExtended(kScanRight);
        break;
      default:
        Type(key.code);
    }
  }
  Show(old_length);
  return Outcome::kEditing;
}

void LineEditor::ApplyExtended(uint8_t scan) {
  switch (scan) {
    case kScanLeft:
      if (cursor_ > 0) --cursor_;
      SetInsert(false);
      return;
    case kScanRight:
      if (cursor_ < text_.size()) ++cursor_;
      SetInsert(false);
      return;
    case kScanHome:
      cursor_ = 0;
      SetInsert(false);
      return;
    case kScanEnd:
      cursor_ = text_.size();
      SetInsert(false);
      return;
    case kScanCtrlLeft:
      WordLeft();
      SetInsert(false);
      return;
    case kScanCtrlRight:
      WordRight();
      SetInsert(false);
      return;
    case kScanCtrlEnd:
      text_.erase(cursor_);
      SetInsert(false);
      return;
    case kScanInsert:
      SetInsert(!insert_);
      return;
    case kScanDelete:
      if (cursor_ < text_.size()) text_.erase(cursor_, 1);
      return;
    default:
      // Function keys are ignored silently; other extended keys without a case above beep.
      if (!IsFunctionKey(scan)) console_.Beep();
  }
}

void LineEditor::Type(uint8_t code) {
  const char c = static_cast<char>(code);
  // Overwriting keeps the length, so it works even in a full line; at the end of the text a
  // character is appended in either mode.
  if (!insert_ && cursor_ < text_.size()) {
    text_[cursor_++] = c;
    return;
  }
  if (text_.size() >= kMaxLineLength) {
    console_.Beep();
    return;
  }
  text_.insert(cursor_++, 1, c);
}

void LineEditor::Tab() {
  do {
    const size_t before = cursor_;
    Type(' ');
    // In a full line Type adds nothing, and without this exit the loop would never end, since 255
    // is not a multiple of 8.
    if (cursor_ == before) return;
  } while (cursor_ % 8 != 0);
}

// Skips separators first, then the word before them: in "ab, cd" the cursor goes from 6 to 4, then
// to 0.
void LineEditor::WordLeft() {
  while (cursor_ > 0 && !IsWordCharacter(text_[cursor_ - 1])) --cursor_;
  while (cursor_ > 0 && IsWordCharacter(text_[cursor_ - 1])) --cursor_;
}

void LineEditor::WordRight() {
  while (cursor_ < text_.size() && IsWordCharacter(text_[cursor_])) ++cursor_;
  while (cursor_ < text_.size() && !IsWordCharacter(text_[cursor_])) {
    ++cursor_;
  }
}

void LineEditor::SetInsert(bool insert) {
  insert_ = insert;
  console_.set_insert_mode(insert);
}

void LineEditor::Show(size_t old_length) {
  const int64_t length = static_cast<int64_t>(text_.size());
  const int64_t cursor = static_cast<int64_t>(cursor_);
  // A cursor right after a character in column 80 waits there, as the
  // console's own cursor does, rather than on the next row.
  const bool cursor_past_column80 = cursor == length &&
                                    PlaceOf(cursor).column == 1 &&
                                    (cursor > 0 || origin_after_column80_);
  const int cursor_row =
      cursor_past_column80 ? PlaceOf(cursor - 1).row : PlaceOf(cursor).row;
  int last_row = cursor_row;
  if (length > 0) last_row = std::max(last_row, PlaceOf(length - 1).row);
  // Scrolling has to come before drawing, because each step lowers origin_ and with it every place
  // PlaceOf returns.
  if (bottom_row_ == kScreenRows - 1) {
    for (; last_row > bottom_row_; --last_row) {
      console_.MoveCursor(bottom_row_, 1);
      console_.LineEnd(Target::kScreen);
      origin_ -= kScreenColumns;
    }
  }

  // When 8 characters shrink to 5, cells 5 to 7 are still visited and drawn as blanks.
  const int64_t drawn = std::max(length, static_cast<int64_t>(old_length));
  for (int64_t i = 0; i < drawn; ++i) {
    const Place place = PlaceOf(i);
    // Characters that run past row 25 stay in text_ but are not drawn.
    if (place.row < 1 || place.row > bottom_row_) continue;
    console_.MoveCursor(place.row, place.column);
    console_.PrintGlyph(i < length ? static_cast<uint8_t>(text_[i]) : ' ');
  }

  const Place place =
      cursor_past_column80 ? PlaceOf(cursor - 1) : PlaceOf(cursor);
  if (place.row < 1) {
    console_.MoveCursor(1, 1);
  } else if (place.row > bottom_row_) {
    console_.MoveCursor(bottom_row_, kScreenColumns);
  } else if (cursor_past_column80) {
    console_.MoveCursorPastColumn80(place.row);
  } else {
    console_.MoveCursor(place.row, place.column);
  }
}

void LineEditor::PlaceCursorAtEnd() {
  cursor_ = text_.size();
  Show(text_.size());
}

}  // namespace vorplex
