// What the program tells the player over the finished frame: the board's
// panel low in the middle of the game-over screen, where the game draws
// nothing then, with a sign for what happened and up to three lines beside
// it; the board's notice and the watching bar across the foot of the screen.
// All of it in the platform's own small font, so it needs no picture.
#include "platform/board_panel.h"

#include <algorithm>
#include <string>

#include "platform/pixel_font.h"
#include "platform/sdl/sdl_internal.h"

namespace sdl_backend {
namespace {

constexpr int kTextScale = 2;
constexpr int kLinePitch = pixel_font::kLineAdvance * kTextScale;
constexpr int kGlyphHeight = pixel_font::kRows * kTextScale;
constexpr int kPadding = 10;

constexpr int kSign = 28;  // the sign's square, left in the panel
constexpr int kStroke = 3;
constexpr int kPanelWidth = 520;
constexpr int kPanelX = (kScreenWidth - kPanelWidth) / 2;
constexpr int kPanelY = 392;
constexpr int kPanelTextX = kPanelX + kPadding + kSign + kPadding;

// The bars across the foot of the screen: the notice is one line, the
// watching bar two.
constexpr int kBarX = 8;
constexpr int kBarWidth = kScreenWidth - 2 * kBarX;
constexpr int kBarBottom = kScreenHeight - 4;

struct Colour {
  Uint8 r, g, b;
};
// Indexed by BoardPanel.
constexpr Colour kSignColours[] = {{0, 0, 0}, {120, 170, 255}, {110, 230, 120}, {255, 96, 96}, {255, 200, 80}};
constexpr Colour kTextColour{240, 240, 240};
constexpr Colour kNoticeColour{255, 96, 96};

BoardPanel shown = BoardPanel::kHidden;
std::string panelText;
std::string noticeText;
std::string watchText;

void Use(SDL_Renderer* renderer, const Colour& colour) {
  SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, SDL_ALPHA_OPAQUE);
}

void Fill(SDL_Renderer* renderer, int x, int y, int w, int h) {
  const SDL_Rect rect{x, y, w, h};
  SDL_RenderFillRect(renderer, &rect);
}

// A line `kStroke` pixels thick.
void Stroke(SDL_Renderer* renderer, int x0, int y0, int x1, int y1) {
  for (int d = 0; d < kStroke; ++d) SDL_RenderDrawLine(renderer, x0 + d, y0, x1 + d, y1);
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

// Up to `most` lines of `text`, each cut at `width` characters, the first
// from (x, y) in `first`, the rest in `rest`.
void Lines(SDL_Renderer* renderer, std::string_view text, int most, std::size_t width, int x, int y,
           const Colour& first, const Colour& rest) {
  for (int line = 0; line < most && !text.empty(); ++line) {
    const std::size_t end = text.find('\n');
    Use(renderer, line == 0 ? first : rest);
    DrawOverlayText(renderer, text.substr(0, std::min(end, width)), x, y + line * kLinePitch, kTextScale);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

void Bar(SDL_Renderer* renderer, std::string_view text, int lines, const Colour& first, const Colour& rest) {
  const int height = (lines - 1) * kLinePitch + kGlyphHeight + 2 * (kPadding - 4);
  const SDL_Rect box{kBarX, kBarBottom - height, kBarWidth, height};
  DrawOverlayBox(renderer, box);
  Lines(renderer, text, lines, kNoticeCharacters, box.x + kPadding, box.y + kPadding - 4, first, rest);
}

}  // namespace

void DrawBoardPanel() {
  SDL_Renderer* renderer = Renderer();
  if (renderer == nullptr) return;
  if (shown != BoardPanel::kHidden) {
    // As tall as its lines, its top where it always is.
    const int lines = std::clamp(static_cast<int>(std::count(panelText.begin(), panelText.end(), '\n')) + 1, 1,
                                 kPanelLines);
    const int height = std::max((lines - 1) * kLinePitch + kGlyphHeight, kSign) + 2 * kPadding;
    const SDL_Rect frame{kPanelX, kPanelY, kPanelWidth, height};
    DrawOverlayBox(renderer, frame);
    const Colour colour = kSignColours[static_cast<int>(shown)];
    Use(renderer, colour);
    Sign(renderer, shown, kPanelX + kPadding, kPanelY + (height - kSign) / 2);
    Lines(renderer, panelText, kPanelLines, kPanelLineCharacters, kPanelTextX, kPanelY + kPadding, colour,
          kTextColour);
  }
  if (!noticeText.empty()) Bar(renderer, noticeText, 1, kNoticeColour, kNoticeColour);
  if (!watchText.empty()) Bar(renderer, watchText, 2, kTextColour, kTextColour);
}

}  // namespace sdl_backend

void ShowBoardPanel(BoardPanel panel, std::string_view text) {
  sdl_backend::shown = panel;
  sdl_backend::panelText.assign(text);
}

void ShowBoardNotice(std::string_view text) { sdl_backend::noticeText.assign(text); }

void ShowWatchBar(std::string_view text) { sdl_backend::watchText.assign(text); }
