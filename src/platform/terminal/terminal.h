// What the program needs of the user's screen and keyboard: show a grid of
// 25 x 80 code-page-437 cells, hand over PC keys, beep.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vorplex {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

// A character code and an attribute: background * 16 + foreground, + 128
// for blinking.
struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
  bool operator==(const Cell&) const = default;
};

using CellGrid = std::array<Cell, std::size_t{kScreenRows} * kScreenColumns>;

struct CursorView {
  int row = 1;     // 1 to 25
  int column = 1;  // 1 to 80
  bool insert_mode = false;
};

// A PC key: an ordinary character code, or code 0 and a scan code.
struct PcKey {
  uint8_t code = 0;
  uint8_t scan = 0;
  bool extended() const { return code == 0; }
  bool operator==(const PcKey&) const = default;
};

// Bit r - 1 of a row mask stands for row r.
inline constexpr uint32_t kAllRows = (1u << kScreenRows) - 1;

// Copies the rows of `changed_rows` from `from` to `to`.
inline void CopyChangedRows(const CellGrid& from, CellGrid& to,
                            uint32_t changed_rows) {
  for (int row = 0; row < kScreenRows; ++row) {
    if ((changed_rows >> row & 1u) == 0) continue;
    const std::ptrdiff_t offset = std::ptrdiff_t{row} * kScreenColumns;
    const Cell* const first = from.data() + offset;
    std::copy(first, first + kScreenColumns, to.data() + offset);
  }
}

// The characters of row `row`, columns `first` to `last` (from 1).
inline std::string CellText(const CellGrid& cells, int row, int first,
                            int last) {
  std::string text;
  for (int column = first; column <= last; ++column) {
    text.push_back(static_cast<char>(
        cells[static_cast<size_t>((row - 1) * kScreenColumns + column - 1)]
            .character));
  }
  return text;
}

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Shows the cells and the cursor; only the rows of `changed_rows` may
  // differ from the cells handed over before. With `urgent` false the
  // terminal may defer the update (it is called for every line during long
  // work); with `urgent` true, before every wait for a key, it must show it
  // now.
  virtual void Show(const CellGrid& cells, const CursorView& cursor,
                    uint32_t changed_rows, bool urgent) = 0;
  // The next key; with `wait` false returns at once, empty when none is
  // there. With `wait` true, empty is a key pressed that has no PC
  // equivalent (Shift alone, a sequence no table knows).
  virtual std::optional<PcKey> ReadKey(bool wait) = 0;
  virtual void Beep() = 0;
};

}  // namespace vorplex
