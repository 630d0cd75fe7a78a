#include "platform/screen_writer.h"

#include <algorithm>

namespace vorplex {
namespace {

// Swaps bits 0 and 2 and leaves bit 1: PC blue 1 becomes ANSI 4, and PC brown 6 becomes 3.
int AnsiColor(int pc_color) {
  return (pc_color & 2) | ((pc_color & 1) << 2) | ((pc_color & 4) >> 2);
}

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

}  // namespace

std::string AttributeSgr(uint8_t attribute) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  std::string out = "\x1b[0;";
  AppendNumber(out, (foreground >= 8 ? 90 : 30) + AnsiColor(foreground & 7));
  out += ';';
  AppendNumber(out, 40 + AnsiColor(background));
  if (attribute & 0x80) out += ";5";
  out += 'm';
  return out;
}

void ScreenWriter::MoveTo(std::string& out, int row, int column) {
  if (row == row_ && column == column_) return;
  out += "\x1b[";
  if (row == row_ && column > column_) {
    // Forward on the same row is shorter than a full position.
    if (column - column_ > 1) AppendNumber(out, column - column_);
    out += 'C';
  } else {
    AppendNumber(out, row);
    out += ';';
    AppendNumber(out, column);
    out += 'H';
  }
  row_ = row;
  column_ = column;
}

std::string ScreenWriter::Update(const CellGrid& cells,
                                 const CursorView& cursor) {
  std::string out;
  bool full = !sent_.has_value();
  if (full) {
    // Clear in the terminal's own colours, so that whatever lies beyond
    // 80 x 25 on a larger window is blank too.
    out += "\x1b[?25l\x1b[0m\x1b[2J";
    attribute_ = -1;
    row_ = 0;
  }
  bool cells_written = full;
  for (int row = 1; row <= kScreenRows; ++row) {
    const size_t row_start = static_cast<size_t>(row - 1) * kScreenColumns;
    if (!full && std::equal(cells.begin() + row_start,
                            cells.begin() + row_start + kScreenColumns,
                            sent_->begin() + row_start)) {
      continue;  // most rows of a frame are as they were
    }
    for (int column = 1; column <= kScreenColumns; ++column) {
      size_t index = (row - 1) * kScreenColumns + (column - 1);
      const Cell& cell = cells[index];
      if (!full && (*sent_)[index] == cell) continue;
      if (!cells_written) {
        out += "\x1b[?25l";
        cells_written = true;
      }
      MoveTo(out, row, column);
      if (cell.attribute != attribute_) {
        out += AttributeSgr(cell.attribute);
        attribute_ = cell.attribute;
      }
      out += glyphs_[cell.character];
      // After column 80 the terminal's cursor position is not to be relied
      // on (pending wrap); the next cell is positioned afresh.
      if (column == kScreenColumns) {
        row_ = 0;
      } else {
        ++column_;
      }
    }
  }
  sent_ = cells;
  bool cursor_moved = full || cells_written || cursor.row != cursor_sent_.row ||
                      cursor.column != cursor_sent_.column;
  if (cursor_moved) {
    MoveTo(out, cursor.row, cursor.column);
    cursor_sent_ = cursor;
  }
  if (insert_shape_sent_ != cursor.insert_mode) {
    out += cursor.insert_mode ? shapes_.insert : shapes_.overwrite;
    insert_shape_sent_ = cursor.insert_mode;
  }
  if (cells_written) out += "\x1b[?25h";
  return out;
}

}  // namespace vorplex
