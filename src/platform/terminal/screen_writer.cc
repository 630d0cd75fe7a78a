/*
 * Compares each new frame with a copy of the last one and builds the bytes for the difference in a
 * buffer allocated once. For a changed cell it emits a cursor move, a colour change and the glyph,
 * leaving out the first two when the tracked terminal state already matches. That state carries
 * over between updates, so every returned string must reach the terminal in order and whole, or
 * the writer must be invalidated.
 */
#include "platform/terminal/screen_writer.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace vorplex {
namespace {

static_assert(sizeof(Cell) == 2 && std::is_trivially_copyable_v<Cell>,
              "rows of cells are compared as bytes");

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kClearScreen = "\x1b[0m\x1b[2J";
// The longest positioning ("\x1b[25;80H") and colour ("\x1b[0;97;47;5m").
constexpr size_t kLongestMove = 8;
constexpr size_t kLongestSgr = 12;

// PC colour 6 (binary 110) becomes ANSI 3 (011); 2 and 5 stay as they are.
int AnsiColor(int pc_color) {
  return (pc_color & 2) | ((pc_color & 1) << 2) | ((pc_color & 4) >> 2);
}

char* Put(char* at, std::string_view bytes) {
  std::memcpy(at, bytes.data(), bytes.size());
  return at + bytes.size();
}

// A number from 0 to 999 in decimal.
char* PutNumber(char* at, int value) {
  if (value >= 100) *at++ = static_cast<char>('0' + value / 100);
  if (value >= 10) *at++ = static_cast<char>('0' + value / 10 % 10);
  *at++ = static_cast<char>('0' + value % 10);
  return at;
}

// Attribute 0x9E gives foreground 14, so 90 + 3, background 1, so 40 + 4, and blink:
// "\x1b[0;93;44;5m". The leading 0 resets first, so blink from the cell before does not linger.
char* PutSgr(char* at, uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  at = Put(at, "\x1b[0;");
  at = PutNumber(at, (foreground >= 8 ? 90 : 30) + AnsiColor(foreground & 7));
  *at++ = ';';
  at = PutNumber(at, 40 + AnsiColor(background));
  if (attribute & 0x80) at = Put(at, ";5");
  *at++ = 'm';
  return at;
}

size_t LongestGlyph(const GlyphTable& glyphs) {
  size_t longest = 0;
  for (int code = 0; code < 256; ++code) {
    longest = std::max(longest, glyphs[static_cast<uint8_t>(code)].size());
  }
  return longest;
}

// Four cells as one word, to pass over unchanged cells four at a time.
uint64_t FourCells(const Cell* cells) {
  uint64_t word;
  std::memcpy(&word, cells, sizeof word);
  return word;
}

}  // namespace

std::string AttributeSgr(uint8_t attribute) {
  char bytes[kLongestSgr];
  return std::string(bytes, PutSgr(bytes, attribute));
}

ScreenWriter::ScreenWriter(CursorShapes shapes, GlyphTable glyphs)
    : shapes_(std::move(shapes)), glyphs_(std::move(glyphs)) {
  for (int code = 0; code < 256; ++code) {
    const std::string_view glyph = glyphs_[static_cast<uint8_t>(code)];
    ShortGlyph& short_glyph = short_glyphs_[static_cast<size_t>(code)];
    // Size stays 0 here, which sends Update to the full glyph table.
    if (glyph.size() > sizeof short_glyph.bytes) continue;
    std::memcpy(short_glyph.bytes, glyph.data(), glyph.size());
    short_glyph.size = static_cast<uint8_t>(glyph.size());
  }
  // At least four bytes per glyph, because Update copies all four bytes of a short glyph even when
  // it is shorter.
  const size_t cell =
      kLongestMove + kLongestSgr +
      std::max(LongestGlyph(glyphs_), sizeof(ShortGlyph::bytes));
  const size_t shape =
      std::max(shapes_.overwrite.size(), shapes_.insert.size());
  // The worst case is a full redraw in which every cell needs its own move and colour. Put and
  // PutNumber check no bounds, so anything more that Update writes must be added here.
  out_.resize(kHideCursor.size() + kClearScreen.size() +
              std::size_t{kScreenRows} * kScreenColumns * cell + kLongestMove +
              shape + kShowCursor.size());
}

char* ScreenWriter::PutMove(char* at, int row, int column) {
  if (row == row_ && column == column_) return at;
  at = Put(at, "\x1b[");
  // From column 5 to 8 this gives "\x1b[3C"; a single step is "\x1b[C", as the count defaults to
  // 1. Row 0 matches no real row, so an unknown position takes the absolute form.
  if (row == row_ && column > column_) {
    // Forward on the same row is shorter than a full position.
    if (column - column_ > 1) at = PutNumber(at, column - column_);
    *at++ = 'C';
  } else {
    at = PutNumber(at, row);
    *at++ = ';';
    at = PutNumber(at, column);
    *at++ = 'H';
  }
  row_ = row;
  column_ = column;
  return at;
}

std::string ScreenWriter::Update(const CellGrid& cells,
                                 const CursorView& cursor) {
  char* const start = out_.data();
  char* at = start;
  const bool full = !sent_.has_value();
  if (full) {
    // Clear in the terminal's own colours, so that whatever lies beyond
    // 80 x 25 on a larger window is blank too.
    at = Put(at, kHideCursor);
    at = Put(at, kClearScreen);
    // No cell has attribute -1 and no cell is in row 0, so the first cell gets both its colour and
    // its full position.
    attribute_ = -1;
    row_ = 0;
  }
  bool cells_written = full;
  for (int row = 1; row <= kScreenRows; ++row) {
    const size_t row_start = static_cast<size_t>(row - 1) * kScreenColumns;
    const Cell* const now = cells.data() + row_start;
    const Cell* const was = full ? nullptr : sent_->data() + row_start;
    if (!full && std::memcmp(now, was, kScreenColumns * sizeof(Cell)) == 0) {
      continue;  // most rows of a frame are as they were
    }
    for (int column = 1; column <= kScreenColumns; ++column) {
      // Groups start at columns 1, 5, 9 and so on; 80 is a multiple of 4, so the read never passes
      // the row's end. The loop's own increment makes the step four.
      if (!full && (column - 1) % 4 == 0 &&
          FourCells(now + column - 1) == FourCells(was + column - 1)) {
        column += 3;
        continue;
      }
      const Cell cell = now[column - 1];
      if (!full && was[column - 1] == cell) continue;
      if (!cells_written) {
        at = Put(at, kHideCursor);
        cells_written = true;
      }
      // Emits nothing within a run of changed cells, since writing a glyph has already advanced
      // the cursor.
      at = PutMove(at, row, column);
      if (cell.attribute != attribute_) {
        at = PutSgr(at, cell.attribute);
        attribute_ = cell.attribute;
      }
      const ShortGlyph& glyph = short_glyphs_[cell.character];
      if (glyph.size > 0) {
        // A fixed-size copy; surplus bytes are overwritten by what follows or lie past the end of
        // the returned string.
        std::memcpy(at, glyph.bytes, sizeof glyph.bytes);
        at += glyph.size;
      } else {
        at = Put(at, glyphs_[cell.character]);
      }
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
  // Writing cells moves the terminal's cursor, so it must be put back even when the requested
  // position is the same.
  bool cursor_moved = full || cells_written || cursor.row != cursor_sent_.row ||
                      cursor.column != cursor_sent_.column;
  if (cursor_moved) {
    at = PutMove(at, cursor.row, cursor.column);
    cursor_sent_ = cursor;
  }
  // An empty optional equals neither value, so the shape is sent again after Invalidate.
  if (insert_shape_sent_ != cursor.insert_mode) {
    at = Put(at, cursor.insert_mode ? shapes_.insert : shapes_.overwrite);
    insert_shape_sent_ = cursor.insert_mode;
  }
  if (cells_written) at = Put(at, kShowCursor);
  return std::string(start, at);
}

}  // namespace vorplex
