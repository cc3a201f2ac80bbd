/*
 * Reads overlay text back from a screenshot cell by cell. Each cell is tested against every
 * printable ASCII glyph of the pixel font, and the first exact match is kept. Shows does the
 * pixel-by-pixel test. SameGlyph stops characters the font draws as '?' from being read as
 * themselves.
 */
#include "e2e/overlay_text.h"

#include "platform/pixel_font.h"

namespace e2e {
namespace {

using namespace pixel_font;

// The largest difference per channel for a pixel to count as the text's colour; any pixel further
// off counts as unlit.
constexpr int kTolerance = 8;

bool SameGlyph(char a, char b) {
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      if (Lit(a, column, row) != Lit(b, column, row)) return false;
    }
  }
  return true;
}

// Whether the cell at (x, y) shows `c` exactly.
bool Shows(const Image& screen, char c, int x, int y, const Rgb& colour, int scale) {
  // A cell that would reach past the screen's edge never matches, which ends the line there.
  if (x < 0 || y < 0 || x + kColumns * scale > screen.width || y + kRows * scale > screen.height) return false;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const bool lit = Lit(c, column, row);
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) {
          if (Near(screen.At(x + column * scale + dx, y + row * scale + dy), colour, kTolerance) != lit) return false;
        }
      }
    }
  }
  return true;
}

}  // namespace

std::string ReadOverlayLine(const Image& screen, int x, int y, const Rgb& colour, int scale) {
  std::string text;
  for (;; x += kAdvance * scale) {
    char found = '\0';
    for (char c = ' '; c <= '~' && found == '\0'; ++c) {
      // A character the font lacks is drawn as '?': only '?' itself reads so.
      if (c != '?' && SameGlyph(c, '?')) continue;
      if (Shows(screen, c, x, y, colour, scale)) found = c;
    }
    if (found == '\0') break;
    text += found;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace e2e
