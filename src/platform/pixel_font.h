// The program's own small font, for the words the platform shows over the
// finished frame (the board's panel, the watching bar): 5 x 7 glyphs drawn as
// squares, so it needs no picture and nothing of the game's. Capitals,
// digits and common punctuation, and the small letters a to f, which are
// only there for the hex digits of a run's id; callers give words in
// capitals. A character the font lacks is drawn as '?'.
#pragma once

#include <string_view>

namespace pixel_font {

inline constexpr int kColumns = 5;
inline constexpr int kRows = 7;
// From one glyph's left edge to the next, and from one line's top to the
// next, in font pixels.
inline constexpr int kAdvance = kColumns + 1;
inline constexpr int kLineAdvance = kRows + 3;

// Whether the pixel at (column, row) of `c`'s glyph is lit, (0, 0) its top left.
bool Lit(char c, int column, int row);

// The width of `text` drawn at `scale` screen pixels per font pixel: no
// space after its last glyph.
constexpr int TextWidth(std::string_view text, int scale) {
  return text.empty() ? 0 : (static_cast<int>(text.size()) * kAdvance - 1) * scale;
}

}  // namespace pixel_font
