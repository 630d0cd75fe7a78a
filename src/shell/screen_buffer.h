// The 25 x 80 text screen: code-page-437 characters with PC attributes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/terminal/terminal.h"

namespace vorplex {

class ScreenBuffer {
 public:
  ScreenBuffer();

  // Rows 1 to 25, columns 1 to 80.
  Cell& at(int row, int column) { return cells_[Index(row, column)]; }
  const Cell& at(int row, int column) const {
    return cells_[Index(row, column)];
  }
  const CellGrid& cells() const { return cells_; }

  // Blanks rows 1 to 24 in `attribute`; row 25 keeps its content.
  void ClearScrollArea(uint8_t attribute);
  // Scrolls rows 1 to 24 up by one; row 24 becomes blank in `attribute`.
  void ScrollUp(uint8_t attribute);

  // The characters of a row (80 bytes) or of columns `first` to `last`.
  std::string RowText(int row) const;
  std::string Text(int row, int first, int last) const;

 private:
  static int Index(int row, int column) {
    return (row - 1) * kScreenColumns + (column - 1);
  }
  CellGrid cells_;
};

}  // namespace vorplex
