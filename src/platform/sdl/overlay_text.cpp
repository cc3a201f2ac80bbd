// The platform's small font drawn with the renderer: each lit font pixel a
// filled square, one glyph's squares handed over at once.
#include "platform/pixel_font.h"
#include "platform/sdl/sdl_internal.h"

namespace sdl_backend {

int DrawOverlayText(SDL_Renderer* renderer, std::string_view text, int x, int y, int scale) {
  using namespace pixel_font;
  SDL_Rect squares[kColumns * kRows];
  for (const char c : text) {
    int count = 0;
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        if (Lit(c, column, row)) squares[count++] = {x + column * scale, y + row * scale, scale, scale};
      }
    }
    if (count > 0) SDL_RenderFillRects(renderer, squares, count);
    x += kAdvance * scale;
  }
  return x;
}

void DrawOverlayBox(SDL_Renderer* renderer, const SDL_Rect& box) {
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer, 24, 24, 40, 208);
  SDL_RenderFillRect(renderer, &box);
  SDL_SetRenderDrawColor(renderer, 16, 16, 24, SDL_ALPHA_OPAQUE);
  SDL_RenderDrawRect(renderer, &box);
}

}  // namespace sdl_backend
