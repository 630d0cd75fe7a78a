// Code page 437 as the terminal shows it: the Unicode glyph of every byte,
// control codes 0 to 31 and 127 included, and the way back for typed text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vorplex {

// The glyph of each code; 0 shows as a blank.
// clang-format off
inline constexpr std::array<char32_t, 256> kCp437Glyphs = {
    // 0 to 31: the PC's pictures for the control codes.
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•',
    U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨',
    U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 32 to 127: ASCII, with the house for 127.
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'',
    U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7',
    U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G',
    U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W',
    U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g',
    U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w',
    U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 128 to 255.
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç',
    U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù',
    U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º',
    U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖',
    U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟',
    U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫',
    U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ',
    U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈',
    U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};
// clang-format on

// The nearest ASCII form of each code, for a terminal whose character set
// lacks its glyph: box drawing as + - |, shades and blocks as #, letters
// without their marks, "?" where nothing comes close.
inline constexpr std::array<char, 256> kCp437AsciiForms = [] {
  constexpr std::string_view kBelow32 =
      " oo*****#o#????*"   // 0 to 15
      "><|!PS-|^v><L-^v";  // 16 to 31
  constexpr std::string_view kAbove127 =
      "CueaaaaceeeiiiAA"   // 128 to 143
      "EaAooouuyOUcLYPf"   // 144 to 159
      "aiounNao?--?\?!<>"  // 160 to 175
      "###|++++++|+++++"   // 176 to 191
      "++++-++++++++-++"   // 192 to 207
      "+++++++++++#####"   // 208 to 223
      "aBGpSsutFOOd8fen"   // 224 to 239
      "=+><||/~o..vn2# ";  // 240 to 255
  static_assert(kBelow32.size() == 32 && kAbove127.size() == 128);
  std::array<char, 256> forms{};
  for (size_t code = 0; code < forms.size(); ++code) {
    if (code < 32) {
      forms[code] = kBelow32[code];
    } else if (code < 127) {
      forms[code] = static_cast<char>(code);
    } else if (code == 127) {
      forms[code] = '?';
    } else {
      forms[code] = kAbove127[code - 128];
    }
  }
  return forms;
}();

// The UTF-8 bytes of the glyph of `code`; never a control byte.
std::string_view Cp437Utf8(uint8_t code);

// The code 128 to 255 whose glyph is `glyph`, for typed characters beyond
// ASCII; empty when code page 437 has no such character. Codes below 128
// are typed as themselves (several of them are keys, such as Ctrl+C).
std::optional<uint8_t> Cp437FromGlyph(char32_t glyph);

}  // namespace vorplex
