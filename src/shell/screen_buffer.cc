/*
 * Keeps the screen as one row-major array of cells, so clearing and scrolling are range fills and
 * copies that stop at offset 24 * 80 = 1920, where row 25 begins.
 */
#include "shell/screen_buffer.h"

#include <algorithm>

namespace vorplex {
namespace {

// Cells of one row, as an offset into the buffer.
constexpr std::ptrdiff_t kRow = kScreenColumns;

}  // namespace

ScreenBuffer::ScreenBuffer() { cells_.fill(Cell{' ', 0x07}); }

void ScreenBuffer::ClearScrollArea(uint8_t attribute) {
  std::fill(cells_.begin(), cells_.begin() + 24 * kRow, Cell{' ', attribute});
}

void ScreenBuffer::ScrollUp(uint8_t attribute) {
  // The destination lies before the source, so this overlapping forward copy reads each cell
  // before overwriting it.
  std::copy(cells_.begin() + kRow, cells_.begin() + 24 * kRow, cells_.begin());
  std::fill(cells_.begin() + 23 * kRow, cells_.begin() + 24 * kRow,
            Cell{' ', attribute});
}

std::string ScreenBuffer::RowText(int row) const {
  return Text(row, 1, kScreenColumns);
}

std::string ScreenBuffer::Text(int row, int first, int last) const {
  return CellText(cells_, row, first, last);
}

}  // namespace vorplex
