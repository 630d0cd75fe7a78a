// Turns frames of 25 x 80 cells into the escape sequences that bring the
// terminal from the frame it shows to the next one, writing only the cells
// that changed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/terminal/glyph_table.h"
#include "platform/terminal/terminal.h"

namespace vorplex {

// The terminal's sequences for the cursor shape; empty when it has none.
struct CursorShapes {
  std::string overwrite;
  std::string insert;
  std::string reset;
};

// The select-graphic-rendition sequence of a PC attribute: PC colour order
// to ANSI (bits 0 and 2 swapped), bright foregrounds as 90 to 97,
// backgrounds 40 to 47, the blink bit as 5.
std::string AttributeSgr(uint8_t attribute);

class ScreenWriter {
 public:
  explicit ScreenWriter(CursorShapes shapes = {},
                        GlyphTable glyphs = GlyphTable::Utf8());

  // The bytes that show `cells` and the cursor; empty when the terminal
  // already shows them. The cursor is hidden while cells are written.
  std::string Update(const CellGrid& cells, const CursorView& cursor);
  // The terminal's screen is no longer known (first frame, resize, resume):
  // the next update clears it and writes every cell.
  void Invalidate() {
    sent_.reset();
    insert_shape_sent_.reset();
  }

 private:
  // Puts the positioning to `row` and `column` at `at`; returns its end.
  char* PutMove(char* at, int row, int column);

  CursorShapes shapes_;
  GlyphTable glyphs_;
  std::optional<CellGrid> sent_;
  CursorView cursor_sent_;
  std::optional<bool> insert_shape_sent_;
  // What the terminal is in while cells are written: the attribute in force
  // (-1 unknown) and the cursor position (row 0 unknown).
  int attribute_ = -1;
  int row_ = 0;
  int column_ = 0;
  // Room for the longest update, so that it is built without a check.
  std::string out_;
  // The glyphs of up to four bytes, copied as one word (size 0: longer).
  struct ShortGlyph {
    char bytes[4] = {};
    uint8_t size = 0;
  };
  std::array<ShortGlyph, 256> short_glyphs_;
};

}  // namespace vorplex
