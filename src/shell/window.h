// The common look: the framed window with its shadow, the standard screen,
// and the single-key chooser.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "shell/console.h"
#include "shell/keyboard.h"

namespace vorplex {

inline constexpr char kScreenTitle[] = " VORPLEX V2.05";
inline constexpr char kEditorTitle[] = " VORPLEX v.205-E";

// Draws a double-line window over columns left to right - 1 and rows top to
// bottom - 1 with its shadow; draws nothing when the checks fail. Leaves
// colours 0 on 0 in force.
void FramedWindow(Console& console, int left, int top, int right, int bottom,
                  int foreground, int background);

// Cleared black screen, the large blue window, the title; leaves 3 on 1.
void StandardScreen(Console& console, std::string_view title = kScreenTitle);

// Steps 3 to 5 of the standard screen: the window and title only.
void StandardWindow(Console& console, std::string_view title = kScreenTitle);

// A fixed text at its place on the screen.
struct PlacedText {
  int row;
  int column;
  const char* text;
};

// Prints each text at its place with a line end, in the order given.
void PrintPlacedTexts(Console& console, std::span<const PlacedText> texts);

// Waits for a key of `allowed` (any key when empty); the key's first
// character and its extended code (0 for an ordinary key).
struct ChosenKey {
  char key;
  char extended;
};
ChosenKey ChooseKey(Keyboard& keyboard, std::string_view allowed);

}  // namespace vorplex
