// The board's news over the game-over screen: a small panel low in the
// middle, where the game draws nothing then, with a sign for what happened
// and the rank after a "#" in plain segment digits, so that it needs no
// picture of its own.
#include "platform/board_panel.h"

#include "platform/sdl/sdl_internal.h"

namespace sdl_backend {
namespace {

constexpr int kPanelWidth = 220;
constexpr int kPanelHeight = 44;
constexpr int kPanelX = (kScreenWidth - kPanelWidth) / 2;
constexpr int kPanelY = 404;
constexpr int kSign = 28;  // the sign's square, left in the panel

// Segment digits: a, b, c, d, e, f, g as bits 0..6.
constexpr unsigned char kSegments[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};
constexpr int kDigitWidth = 14;
constexpr int kDigitHeight = 26;
constexpr int kStroke = 3;
constexpr int kDigitPitch = 19;
constexpr int kMostDigits = 7;

struct Colour {
  Uint8 r, g, b;
};
// Indexed by BoardPanel.
constexpr Colour kSignColours[] = {{0, 0, 0}, {120, 170, 255}, {110, 230, 120}, {255, 96, 96}, {255, 200, 80}};

BoardPanel shown = BoardPanel::kHidden;
std::int64_t shownRank = 0;

void Fill(SDL_Renderer* renderer, int x, int y, int w, int h) {
  const SDL_Rect rect{x, y, w, h};
  SDL_RenderFillRect(renderer, &rect);
}

// A line `kStroke` pixels thick.
void Stroke(SDL_Renderer* renderer, int x0, int y0, int x1, int y1) {
  for (int d = 0; d < kStroke; ++d) SDL_RenderDrawLine(renderer, x0 + d, y0, x1 + d, y1);
}

void Digit(SDL_Renderer* renderer, int digit, int x, int y) {
  const unsigned bits = kSegments[digit];
  const int half = kDigitHeight / 2;
  if (bits & 0x01) Fill(renderer, x, y, kDigitWidth, kStroke);
  if (bits & 0x02) Fill(renderer, x + kDigitWidth - kStroke, y, kStroke, half + 1);
  if (bits & 0x04) Fill(renderer, x + kDigitWidth - kStroke, y + half, kStroke, half);
  if (bits & 0x08) Fill(renderer, x, y + kDigitHeight - kStroke, kDigitWidth, kStroke);
  if (bits & 0x10) Fill(renderer, x, y + half, kStroke, half);
  if (bits & 0x20) Fill(renderer, x, y, kStroke, half + 1);
  if (bits & 0x40) Fill(renderer, x, y + half - 1, kDigitWidth, kStroke);
}

// "#", the rank's label, as wide and tall as a digit.
void RankLabel(SDL_Renderer* renderer, int x, int y) {
  Fill(renderer, x + 3, y + 3, kStroke, kDigitHeight - 6);
  Fill(renderer, x + kDigitWidth - 6, y + 3, kStroke, kDigitHeight - 6);
  Fill(renderer, x, y + 8, kDigitWidth, kStroke);
  Fill(renderer, x, y + kDigitHeight - 11, kDigitWidth, kStroke);
}

void Sign(SDL_Renderer* renderer, BoardPanel panel, int x, int y) {
  const int m = kSign / 2;
  switch (panel) {
    case BoardPanel::kSending:
      Stroke(renderer, x + m - 1, y + 2, x + m - 1, y + kSign - 2);
      Stroke(renderer, x + m - 1, y + 2, x + 4, y + m - 2);
      Stroke(renderer, x + m - 1, y + 2, x + kSign - 6, y + m - 2);
      break;
    case BoardPanel::kVerified:
      Stroke(renderer, x + 2, y + m, x + m - 3, y + kSign - 4);
      Stroke(renderer, x + m - 3, y + kSign - 4, x + kSign - 4, y + 3);
      break;
    case BoardPanel::kRefused:
      Stroke(renderer, x + 3, y + 3, x + kSign - 5, y + kSign - 3);
      Stroke(renderer, x + kSign - 5, y + 3, x + 3, y + kSign - 3);
      break;
    case BoardPanel::kKept:
      Stroke(renderer, x + m - 1, y + 1, x + m - 1, y + m + 4);
      Stroke(renderer, x + m - 1, y + m + 4, x + 6, y + m - 3);
      Stroke(renderer, x + m - 1, y + m + 4, x + kSign - 8, y + m - 3);
      Fill(renderer, x + 1, y + kSign - 4, kSign - 2, kStroke);
      Fill(renderer, x + 1, y + kSign - 10, kStroke, 8);
      Fill(renderer, x + kSign - 4, y + kSign - 10, kStroke, 8);
      break;
    case BoardPanel::kHidden: break;
  }
}

}  // namespace

void DrawBoardPanel() {
  SDL_Renderer* renderer = Renderer();
  const BoardPanel panel = shown;
  if (renderer == nullptr || panel == BoardPanel::kHidden) return;
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer, 24, 24, 40, 208);
  const SDL_Rect frame{kPanelX, kPanelY, kPanelWidth, kPanelHeight};
  SDL_RenderFillRect(renderer, &frame);
  SDL_SetRenderDrawColor(renderer, 16, 16, 24, SDL_ALPHA_OPAQUE);
  SDL_RenderDrawRect(renderer, &frame);

  const Colour colour = kSignColours[static_cast<int>(panel)];
  SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, SDL_ALPHA_OPAQUE);
  const int y = kPanelY + (kPanelHeight - kSign) / 2;
  Sign(renderer, panel, kPanelX + 10, y);
  std::int64_t rank = shownRank;
  if (panel != BoardPanel::kVerified || rank <= 0) return;
  int digits[kMostDigits];
  int count = 0;
  for (; rank > 0 && count < kMostDigits; rank /= 10) digits[count++] = static_cast<int>(rank % 10);
  SDL_SetRenderDrawColor(renderer, 240, 240, 240, SDL_ALPHA_OPAQUE);
  const int digitY = kPanelY + (kPanelHeight - kDigitHeight) / 2;
  int x = kPanelX + 10 + kSign + 16;
  RankLabel(renderer, x, digitY);
  x += kDigitPitch;
  while (count > 0) {
    Digit(renderer, digits[--count], x, digitY);
    x += kDigitPitch;
  }
}

}  // namespace sdl_backend

void ShowBoardPanel(BoardPanel panel, std::int64_t rank) {
  sdl_backend::shownRank = rank;
  sdl_backend::shown = panel;
}
