// Showing the back buffer in the window, and holding the game to 60 frames a
// second.
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/frame_gate.h"
#include "platform/pacing.h"
#include "platform/program.h"
#include "platform/sdl/sdl_internal.h"

namespace sdl_backend {
namespace {

FramePacer pacer;
bool pacing = true;
bool windowAllowed = true;
bool drawingToWindow = false;
SDL_Surface* windowImage = nullptr;

// SDL's software renderer draws into the window's own image, which keeps its
// pixels from one present to the next. When that image is exactly the drawing
// area, the game draws there directly, and the present no longer copies the
// whole back buffer across every frame (a fifth of a millisecond, about a
// third of a frame's drawing in play). Any other renderer, or a window of
// another size (scaled, resized, full screen), draws into the back buffer and
// has it scaled across.
//
// The window's own size decides, never the renderer's output size: while the
// back buffer is the target, the software renderer reports the target's
// 640 x 480 as its output, so a 1280 x 960 window would be taken for an
// unscaled one every other frame and get a frame drawn unscaled in its corner.
bool CanDrawToWindow() {
  if (!windowAllowed || !RendersInSoftware()) return false;
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(Window(), &width, &height);
  return width == kScreenWidth && height == kScreenHeight;
}

// Points drawing at the window or the back buffer, whichever suits the
// window as it is now. The game draws every pixel of every frame, so a frame
// never shows what the other target held.
void ChooseTarget(SDL_Renderer* renderer) {
  // The image the software renderer draws into is the window's surface (SDL
  // asks for it the same way), valid until the window changes size, which
  // only the messages between frames can tell. One that is not yet the
  // window's new size sends this frame through the back buffer.
  windowImage = CanDrawToWindow() ? SDL_GetWindowSurface(Window()) : nullptr;
  if (windowImage != nullptr && (windowImage->w != kScreenWidth || windowImage->h != kScreenHeight)) {
    windowImage = nullptr;
  }
  drawingToWindow = windowImage != nullptr;
  SDL_Texture* target = drawingToWindow ? nullptr : BackBuffer();
  if (SDL_GetRenderTarget(renderer) != target) SDL_SetRenderTarget(renderer, target);
  if (windowImage != nullptr) SDL_SetClipRect(windowImage, nullptr);
}

void SleepTicks(std::uint64_t ticks) {
  if (ticks == 0) return;
  const std::uint64_t perSecond = SDL_GetPerformanceFrequency();
  constexpr std::uint64_t kNanosPerSecond = 1000000000;
  // Split so that the product cannot overflow whatever the counter's rate.
  const std::uint64_t nanos =
      ticks / perSecond * kNanosPerSecond + ticks % perSecond * kNanosPerSecond / perSecond;
  std::this_thread::sleep_for(std::chrono::nanoseconds(static_cast<std::int64_t>(nanos)));
}

}  // namespace

SDL_Rect LetterboxRect(int outputWidth, int outputHeight) {
  if (outputWidth <= 0 || outputHeight <= 0) return {0, 0, 0, 0};
  int width = outputWidth;
  int height = outputHeight;
  if (outputWidth * kScreenHeight <= outputHeight * kScreenWidth) {
    height = (outputWidth * kScreenHeight + kScreenWidth / 2) / kScreenWidth;
  } else {
    width = (outputHeight * kScreenWidth + kScreenHeight / 2) / kScreenHeight;
  }
  return {(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

void ResetPacing() { pacer = MakeFramePacer(SDL_GetPerformanceFrequency()); }

void SetPacing(bool on) { pacing = on; }

void AllowDrawingToWindow(bool allowed) {
  windowAllowed = allowed;
  if (Renderer() != nullptr) ChooseTarget(Renderer());
}

bool DrawingToWindow() { return drawingToWindow; }

SDL_Surface* WindowImage() { return windowImage; }

void FollowWindowSize() {
  if (Renderer() != nullptr) ChooseTarget(Renderer());
}

}  // namespace sdl_backend

using namespace sdl_backend;

void SetFrameOutput(FrameOutput chosen) { platform_common::ChooseFrameOutput(chosen); }

void SelectBackBuffer() {
  if (Renderer() != nullptr) ChooseTarget(Renderer());
}

void PresentFrame() {
  SDL_Renderer* renderer = Renderer();
  if (renderer == nullptr || !platform_common::FramesDrawn()) return;
  SettleDrawing();
  // Over the game's finished drawing, never among it.
  DrawIndicator();
  DrawBoardPanel();
  if (drawingToWindow) {
    SDL_RenderPresent(renderer);
    if (pacing) SleepTicks(TicksToWait(pacer, SDL_GetPerformanceCounter()));
    return;
  }
  SDL_SetRenderTarget(renderer, nullptr);
  int width = 0;
  int height = 0;
  const bool sized = SDL_GetRendererOutputSize(renderer, &width, &height) == 0;
  const SDL_Rect target = sized ? LetterboxRect(width, height) : SDL_Rect{0, 0, 0, 0};
  // The window's own buffer holds nothing reliable after a present, so any
  // bars around the picture are painted afresh each frame. When the picture
  // fills the window there are none, and on the software renderer the clear
  // would be a whole extra pass over the window.
  if (target.x != 0 || target.y != 0 || target.w != width || target.h != height) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer);
  }
  // Copied, not blended (window.cpp), so it covers whatever was under it.
  if (sized) SDL_RenderCopy(renderer, BackBuffer(), nullptr, &target);
  SDL_RenderPresent(renderer);
  SDL_SetRenderTarget(renderer, BackBuffer());
  if (pacing) SleepTicks(TicksToWait(pacer, SDL_GetPerformanceCounter()));
}
