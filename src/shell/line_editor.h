// The editing of one typed line at the cursor: the key table, insert and
// overwrite, the 255-character limit, and the echo that runs on over the
// following rows.
#pragma once

#include <cstdint>
#include <string>

#include "platform/terminal/terminal.h"
#include "shell/console.h"

namespace vorplex {

inline constexpr size_t kMaxLineLength = 255;

class LineEditor {
 public:
  // Typing starts at the console's cursor.
  explicit LineEditor(Console& console);

  enum class Outcome { kEditing, kDone, kBreak };
  // Applies one key; kDone after Enter, kBreak after Ctrl+C or Ctrl+Break.
  Outcome Apply(PcKey key);

  const std::string& text() const { return text_; }
  size_t cursor() const { return cursor_; }
  bool insert_mode() const { return insert_; }
  // Puts the console cursor right after the typed text.
  void PlaceCursorAtEnd();

 private:
  void ApplyExtended(uint8_t scan);
  void Type(uint8_t code);
  void Tab();
  void WordLeft();
  void WordRight();
  void SetInsert(bool insert);
  // Redraws the typed text (blanking `old_length - length` cells after it)
  // and the cursor, scrolling rows 1 to 24 when the text needs more room.
  void Show(size_t old_length);

  struct Place {
    int row;
    int column;
  };
  Place PlaceOf(int64_t index) const;

  Console& console_;
  std::string text_;
  size_t cursor_ = 0;
  bool insert_ = false;
  // Screen cell of the text's first character counted from row 1, column 1
  // (row - 1) * 80 + column - 1; it moves up by 80 with every scroll.
  int64_t origin_ = 0;
  // The prompt ended in column 80, so the text starts on the next row.
  bool origin_after_column80_ = false;
  // The last row the echo may use: 24, or 25 for a line started there.
  int bottom_row_ = 24;
};

}  // namespace vorplex
