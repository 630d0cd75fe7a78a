/*
 * Draws the double-line window row by row with its black shadow, two columns at the right and one
 * row below, and builds the standard screen on it. The key chooser waits on the keyboard alone.
 */
#include "shell/window.h"

namespace vorplex {

void FramedWindow(Console& console, int left, int top, int right, int bottom,
                  int foreground, int background) {
  if (left < 1 || top < 1 || right > 78 || bottom > 23 || right - left < 2 ||
      bottom - top < 2) {
    return;
  }
  console.SetColor(foreground, background);
  // The standard window, 3 to 78, has width 75: corner, 73 bars and corner in columns 3 to 77,
  // shadow in 78 and 79.
  const int width = right - left;
  const std::string top_line = "\xC9" + std::string(width - 2, '\xCD') + "\xBB";
  const std::string middle_line = "\xBA" + std::string(width - 2, ' ') + "\xBA";
  const std::string bottom_line =
      "\xC8" + std::string(width - 2, '\xCD') + "\xBC";
  console.PrintAt(top, left, top_line);
  // With top 1 and bottom 23 this is 20: rows 2 to 21, then the bottom line in row 22 and the
  // shadow in row 23.
  const int middle_rows = bottom - top - 2;
  for (int row = top + 1; row <= top + middle_rows; ++row) {
    console.PrintAt(row, left, middle_line, false);
    console.SetColor(0, 0);
    console.PrintText(Target::kScreen, "  ", true);
    console.SetColor(foreground, background);
  }
  console.PrintAt(bottom - 1, left, bottom_line, false);
  console.SetColor(0, 0);
  console.PrintText(Target::kScreen, "  ", true);
  console.PrintAt(bottom, left + 2, std::string(width, ' '));
}

void StandardWindow(Console& console, std::string_view title) {
  FramedWindow(console, 3, 1, 78, 23, 14, 1);
  console.SetColor(3, 1);
  console.PrintAt(2, 32, title);
}

void StandardScreen(Console& console, std::string_view title) {
  console.SetColor(7, 0);
  console.ClearScreen();
  StandardWindow(console, title);
}

void PrintPlacedTexts(Console& console, std::span<const PlacedText> texts) {
  for (const PlacedText& placed : texts) {
    console.PrintAt(placed.row, placed.column, placed.text);
  }
}

ChosenKey ChooseKey(Keyboard& keyboard, std::string_view allowed) {
  for (;;) {
    PcKey key = keyboard.TakeKey();
    char first = static_cast<char>(key.code);
    char extended = key.extended() ? static_cast<char>(key.scan) : '\0';
    // A key outside `allowed` is dropped and the wait goes on.
    if (allowed.empty() || allowed.find(first) != std::string_view::npos) {
      return ChosenKey{first, extended};
    }
  }
}

}  // namespace vorplex
