// A small model of an ANSI terminal for the terminal tests: applies the
// escape sequences the screen writer sends (or that tmux gives back from
// capture-pane -e) to a grid of glyphs and colours, and reports anything
// it does not understand.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/terminal.h"

namespace vorplex::testing {

// A colour as the terminal got it: -1 the terminal's default, else the
// ANSI number 0 to 7, or 8 to 15 for the bright foregrounds 90 to 97.
struct ShownCell {
  char32_t glyph = U' ';
  int foreground = -1;
  int background = -1;
  bool blink = false;
};

// The colours a PC attribute must show as: PC colour order to ANSI.
inline int AnsiOfPcColor(int pc) {
  return (pc & 2) | ((pc & 1) << 2) | ((pc & 4) >> 2);
}
inline ShownCell ExpectedColours(uint8_t attribute) {
  ShownCell cell;
  int foreground = attribute & 0x0F;
  cell.foreground = AnsiOfPcColor(foreground & 7) + (foreground & 8);
  cell.background = AnsiOfPcColor((attribute >> 4) & 7);
  cell.blink = (attribute & 0x80) != 0;
  return cell;
}

class AnsiScreen {
 public:
  // With `lines` true a line feed starts the next row (capture-pane text).
  explicit AnsiScreen(int rows = kScreenRows, int columns = kScreenColumns,
                      bool lines = false)
      : rows_(rows),
        columns_(columns),
        lines_(lines),
        cells_(static_cast<size_t>(rows * columns)) {}

  void Feed(std::string_view bytes) {
    for (char c : bytes) FeedByte(static_cast<uint8_t>(c));
  }

  const ShownCell& At(int row, int column) const {
    return cells_[static_cast<size_t>((row - 1) * columns_ + column - 1)];
  }
  int row() const { return row_; }
  int column() const { return column_; }
  bool cursor_visible() const { return cursor_visible_; }
  int bells() const { return bells_; }
  // Every sequence or byte that was not understood, in order.
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  void FeedByte(uint8_t byte) {
    if (!sequence_.empty()) return FeedSequence(byte);
    if (utf8_left_ > 0) {
      if ((byte & 0xC0) != 0x80) {
        problems_.push_back("broken UTF-8");
        utf8_left_ = 0;
      } else {
        glyph_ = (glyph_ << 6) | (byte & 0x3F);
        if (--utf8_left_ == 0) Put(glyph_);
        return;
      }
    }
    if (byte == 0x1B) {
      sequence_.push_back('\x1b');
    } else if (byte == '\a') {
      ++bells_;
    } else if (byte == '\n' && lines_) {
      ++row_;
      column_ = 1;
    } else if (byte < 0x20 || byte == 0x7F) {
      problems_.push_back("control byte " + std::to_string(byte));
    } else if (byte < 0x80) {
      Put(byte);
    } else if (byte >= 0xC2 && byte <= 0xDF) {
      glyph_ = byte & 0x1F;
      utf8_left_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      glyph_ = byte & 0x0F;
      utf8_left_ = 2;
    } else {
      problems_.push_back("byte " + std::to_string(byte));
    }
  }

  void FeedSequence(uint8_t byte) {
    sequence_.push_back(static_cast<char>(byte));
    if (sequence_.size() == 2) {
      if (byte != '[') {
        problems_.push_back("sequence " + sequence_.substr(1));
        sequence_.clear();
      }
      return;
    }
    if (byte < 0x40 || byte > 0x7E) return;
    Apply(sequence_.substr(2, sequence_.size() - 3), static_cast<char>(byte));
    sequence_.clear();
  }

  static std::vector<int> Numbers(std::string_view text) {
    std::vector<int> numbers{0};
    for (char c : text) {
      if (c == ';') {
        numbers.push_back(0);
      } else if (c >= '0' && c <= '9') {
        numbers.back() = numbers.back() * 10 + (c - '0');
      }
    }
    return numbers;
  }

  void Apply(const std::string& parameters, char final_byte) {
    std::vector<int> numbers = Numbers(parameters);
    if (parameters == "?25" && (final_byte == 'l' || final_byte == 'h')) {
      cursor_visible_ = final_byte == 'h';
    } else if (final_byte == 'H') {
      row_ = numbers.size() > 0 && numbers[0] > 0 ? numbers[0] : 1;
      column_ = numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1;
    } else if (final_byte == 'C' && parameters.find_first_not_of(
                                        "0123456789") == std::string::npos) {
      column_ += numbers[0] > 0 ? numbers[0] : 1;
    } else if (final_byte == 'J' && parameters == "2") {
      for (ShownCell& cell : cells_) cell = ShownCell{U' ', -1, -1, false};
    } else if (final_byte == 'm') {
      Rendition(numbers);
    } else if (final_byte == 'q' && parameters.ends_with(' ')) {
      // cursor shape: not shown in the grid
    } else {
      problems_.push_back("sequence [" + parameters + final_byte);
    }
  }

  void Rendition(const std::vector<int>& numbers) {
    for (int n : numbers) {
      if (n == 0) {
        pen_ = ShownCell{};
      } else if (n == 5) {
        pen_.blink = true;
      } else if (n == 25) {
        pen_.blink = false;
      } else if (n >= 30 && n <= 37) {
        pen_.foreground = n - 30;
      } else if (n == 39) {
        pen_.foreground = -1;
      } else if (n >= 40 && n <= 47) {
        pen_.background = n - 40;
      } else if (n == 49) {
        pen_.background = -1;
      } else if (n >= 90 && n <= 97) {
        pen_.foreground = n - 90 + 8;
      } else {
        problems_.push_back("rendition " + std::to_string(n));
      }
    }
  }

  void Put(char32_t glyph) {
    if (row_ < 1 || row_ > rows_ || column_ < 1 || column_ > columns_) {
      problems_.push_back("write outside the screen");
      return;
    }
    ShownCell& cell =
        cells_[static_cast<size_t>((row_ - 1) * columns_ + column_ - 1)];
    cell = pen_;
    cell.glyph = glyph;
    // Without autowrap the cursor stays in the last column.
    if (column_ < columns_) ++column_;
  }

  int rows_;
  int columns_;
  bool lines_;
  std::vector<ShownCell> cells_;
  ShownCell pen_;
  int row_ = 1;
  int column_ = 1;
  bool cursor_visible_ = true;
  int bells_ = 0;
  std::string sequence_;
  char32_t glyph_ = 0;
  int utf8_left_ = 0;
  std::vector<std::string> problems_;
};

}  // namespace vorplex::testing
