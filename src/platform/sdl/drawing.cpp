// Drawing into the back buffer: pictures, boxes and circles, under the current
// blend and tint.
#include <cmath>
#include <numbers>

#include "platform/circle.h"
#include "platform/colour.h"
#include "platform/frame_gate.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"

namespace sdl_backend {
namespace {

bool blending = false;
Uint8 opacity = SDL_ALPHA_OPAQUE;
Uint8 tintRed = 255;
Uint8 tintGreen = 255;
Uint8 tintBlue = 255;

// A clear waits until something else is drawn: when that is an opaque box
// over the whole area, as the sky is at the start of every frame, the clear
// would only be painted over, and it is a whole pass over the picture.
bool clearPending = false;

bool tileBlits = true;

Uint8 Clamp255(int value) { return static_cast<Uint8>(value < 0 ? 0 : value > 255 ? 255 : value); }

Uint8 CurrentAlpha() { return blending ? opacity : Uint8{SDL_ALPHA_OPAQUE}; }

// Alpha and colour modulation live on the texture, which tiles of a sheet
// share, so each draw brings them up to date; the game changes them seldom,
// and most draws find them already right.
void Modulate(const Picture& picture) {
  TextureMods& mods = *picture.mods;
  const Uint8 alpha = CurrentAlpha();
  if (mods.alpha != alpha) {
    SDL_SetTextureAlphaMod(picture.texture, alpha);
    mods.alpha = alpha;
  }
  if (mods.red != tintRed || mods.green != tintGreen || mods.blue != tintBlue) {
    SDL_SetTextureColorMod(picture.texture, tintRed, tintGreen, tintBlue);
    mods = {alpha, tintRed, tintGreen, tintBlue};
  }
}

// Where a picture can be blitted from its run-length encoded tile straight
// into the window's image, or null: plain pictures only, neither see-through
// nor tinted, which blend to exactly what the renderer would draw. Turned
// ones stay with the renderer.
SDL_Surface* TileTarget(const Picture& picture) {
  if (!tileBlits || picture.tile == nullptr || CurrentAlpha() != SDL_ALPHA_OPAQUE) return nullptr;
  if (tintRed != 255 || tintGreen != 255 || tintBlue != 255) return nullptr;
  return WindowImage();
}

void PrepareShape(SDL_Renderer* renderer, Colour colour) {
  const ColourParts parts = SplitColour(colour);
  SDL_SetRenderDrawBlendMode(renderer, blending ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer, Clamp255(parts.red), Clamp255(parts.green),
                         Clamp255(parts.blue), CurrentAlpha());
}

// Circle points are gathered here and sent in batches; a large circle just
// takes a few batches.
constexpr int kPointBatch = 256;
SDL_Point pointBatch[kPointBatch];
int pointsBatched = 0;

void FlushPoints(SDL_Renderer* renderer) {
  if (pointsBatched > 0) SDL_RenderDrawPoints(renderer, pointBatch, pointsBatched);
  pointsBatched = 0;
}

void AddPoint(SDL_Renderer* renderer, int x, int y) {
  if (pointsBatched == kPointBatch) FlushPoints(renderer);
  pointBatch[pointsBatched++] = {x, y};
}

// The points of one step of the circle in all eight octants. Where octants
// meet (on the axes and the diagonals) a point would come twice, and a
// see-through circle would show it darker, so those come once.
void AddOctantPoints(SDL_Renderer* renderer, int cx, int cy, int a, int b) {
  if (a == 0) {
    AddPoint(renderer, cx, cy + b);
    AddPoint(renderer, cx, cy - b);
    AddPoint(renderer, cx + b, cy);
    AddPoint(renderer, cx - b, cy);
    return;
  }
  AddPoint(renderer, cx + a, cy + b);
  AddPoint(renderer, cx - a, cy + b);
  AddPoint(renderer, cx + a, cy - b);
  AddPoint(renderer, cx - a, cy - b);
  if (a == b) return;
  AddPoint(renderer, cx + b, cy + a);
  AddPoint(renderer, cx - b, cy + a);
  AddPoint(renderer, cx + b, cy - a);
  AddPoint(renderer, cx - b, cy - a);
}

}  // namespace

void SettleDrawing() {
  SDL_Renderer* renderer = Renderer();
  if (!clearPending || renderer == nullptr) return;
  clearPending = false;
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(renderer);
}

void AllowTileBlits(bool allowed) { tileBlits = allowed; }

void ResetDrawing() {
  SetBlendAlpha(kBlendNone, SDL_ALPHA_OPAQUE);
  SetTint(255, 255, 255);
}

}  // namespace sdl_backend

using namespace sdl_backend;

void ClearBackBuffer() {
  if (!platform_common::FramesDrawn()) return;
  SDL_Renderer* renderer = Renderer();
  if (renderer == nullptr) return;
  // Each frame starts here, after the window's messages: the place to follow
  // a window that has changed size since the last frame.
  FollowWindowSize();
  clearPending = true;
}

void DrawPicture(int x, int y, PictureHandle handle) {
  if (!platform_common::FramesDrawn()) return;
  const Picture* picture = FindPicture(handle);
  SDL_Renderer* renderer = Renderer();
  if (picture == nullptr || renderer == nullptr) return;
  SettleDrawing();
  SDL_Rect target{x, y, picture->source.w, picture->source.h};
  if (SDL_Surface* image = TileTarget(*picture)) {
    // The renderer may still hold earlier draws in its queue; they land
    // first, so the picture covers them as it would through the renderer.
    SDL_RenderFlush(renderer);
    SDL_BlitSurface(picture->tile, nullptr, image, &target);
    return;
  }
  Modulate(*picture);
  SDL_RenderCopy(renderer, picture->texture, &picture->source, &target);
}

void DrawPictureRotated(int x, int y, double angle, PictureHandle handle) {
  if (!platform_common::FramesDrawn()) return;
  const Picture* picture = FindPicture(handle);
  SDL_Renderer* renderer = Renderer();
  if (picture == nullptr || renderer == nullptr) return;
  SettleDrawing();
  Modulate(*picture);
  const int width = picture->source.w;
  const int height = picture->source.h;
  const SDL_Rect target{x - width / 2, y - height / 2, width, height};
  // SDL turns clockwise in degrees about the target's centre, which is the
  // game's own sense once the unit is changed.
  const double degrees = angle * (180.0 / std::numbers::pi);
  SDL_RenderCopyEx(renderer, picture->texture, &picture->source, &target, degrees, nullptr,
                   SDL_FLIP_NONE);
}

void FillBox(int x1, int y1, int x2, int y2, Colour colour) {
  if (!platform_common::FramesDrawn()) return;
  SDL_Renderer* renderer = Renderer();
  if (renderer == nullptr || x2 <= x1 || y2 <= y1) return;
  if (!blending && x1 <= 0 && y1 <= 0 && x2 >= kScreenWidth && y2 >= kScreenHeight) {
    clearPending = false;
  } else {
    SettleDrawing();
  }
  PrepareShape(renderer, colour);
  const SDL_Rect box{x1, y1, x2 - x1, y2 - y1};
  SDL_RenderFillRect(renderer, &box);
}

void FillDisc(int x, int y, int radius, Colour colour) {
  if (!platform_common::FramesDrawn()) return;
  SDL_Renderer* renderer = Renderer();
  if (renderer == nullptr || radius < 0) return;
  SettleDrawing();
  PrepareShape(renderer, colour);
  if (radius == 0) {
    SDL_RenderDrawPoint(renderer, x, y);
    return;
  }
  WalkCircleOctant(radius, [&](int a, int b) { AddOctantPoints(renderer, x, y, a, b); });
  FlushPoints(renderer);
}

void SetBlendAlpha(int mode, int alpha) {
  blending = mode == kBlendAlpha;
  opacity = Clamp255(alpha);
}

void SetTint(int red, int green, int blue) {
  tintRed = Clamp255(red);
  tintGreen = Clamp255(green);
  tintBlue = Clamp255(blue);
}
