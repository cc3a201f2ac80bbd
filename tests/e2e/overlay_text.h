// The words the program draws over the frame in the platform's small font
// (src/platform/pixel_font.h), read back from a screenshot glyph by glyph:
// each cell must show the font's own glyph exactly, every lit square in the
// text's colour and no other pixel of the cell in it.
#pragma once

#include <string>

#include "e2e/picture.h"

namespace e2e {

// Where the desktop puts its words, at twice the font's size: the game-over
// panel's lines and the bars across the foot of the screen (the board's
// notice is one line, the watching bar two).
inline constexpr int kOverlayScale = 2;
inline constexpr int kPanelTextX = 108, kPanelTextY = 402, kOverlayLinePitch = 20;
inline constexpr int kBarTextX = 18, kNoticeTextY = 456, kWatchTextY = 436;

// The text of one line whose first glyph's top-left corner is at (x, y),
// drawn in `colour`: read up to the first cell that shows no glyph of the
// font exactly, spaces at its end dropped.
std::string ReadOverlayLine(const Image& screen, int x, int y, const Rgb& colour, int scale = kOverlayScale);

}  // namespace e2e
