// Showing the back buffer in the window, and holding the game to 60 frames a
// second.
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/pacing.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"

namespace sdl_backend {
namespace {

FramePacer pacer;
bool pacing = true;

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

}  // namespace sdl_backend

using namespace sdl_backend;

void SelectBackBuffer() {
  if (Renderer() != nullptr) SDL_SetRenderTarget(Renderer(), BackBuffer());
}

void PresentFrame() {
  SDL_Renderer* renderer = Renderer();
  if (renderer == nullptr) return;
  // Over the game's finished drawing, never among it.
  DrawIndicator();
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
