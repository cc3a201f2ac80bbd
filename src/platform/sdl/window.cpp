// The window, its renderer and the back buffer: opening them, and closing them
// together with everything the other parts of the backend hold.
#include <cstring>

#include "platform/program.h"
#include "platform/sdl/sdl_internal.h"

namespace sdl_backend {
namespace {

char caption[256] = "";
bool windowed = true;
int scale = 1;

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* backBuffer = nullptr;

// Without a display SDL settles for a driver that shows nothing, and the game
// would then run unseen until killed. Such a driver only counts when it was
// asked for by name, as the tests do.
bool LandedOnInvisibleDriver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return true;
  const bool invisible = std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
  const char* requested = SDL_getenv("SDL_VIDEODRIVER");
  return invisible && (requested == nullptr || *requested == '\0');
}

// Vsync is there only against tearing; the pace comes from PresentFrame's
// schedule. A display slower than 60 Hz would hold every frame back, so it
// goes without. A display that reports no rate is taken to be a normal one.
bool WantVsync() {
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return true;
  return mode.refresh_rate == 0 || mode.refresh_rate >= 59;
}

// SDL's software renderer, drawing straight into the window's own image
// (shared memory on X11). Without the hint SDL would show that image through
// an OpenGL texture, loading the very rasteriser this path is meant to avoid.
// No vsync: software cannot wait for the display, and SDL would imitate the
// wait with a sleep of its own that only gets in the way of the pacing.
SDL_Renderer* CreateSoftwareRenderer() {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Renderer* created =
      SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
  return created;
}

// The scale asked for, or the largest that fits the desktop's usable area
// (panels left out) of the display the window opens on.
int FittingScale() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return scale;
  int fits = scale;
  while (fits > 1 && (kScreenWidth * fits > usable.w || kScreenHeight * fits > usable.h)) --fits;
  return fits;
}

SDL_Renderer* CreateRenderer() {
  // A renderer named in the environment (SDL_RENDER_DRIVER) is SDL's to honour.
  const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if ((named == nullptr || *named == '\0') && LacksDirectRendering(window)) {
    if (SDL_Renderer* software = CreateSoftwareRenderer()) return software;
  }
  const Uint32 vsync = WantVsync() ? SDL_RENDERER_PRESENTVSYNC : 0;
  const Uint32 attempts[] = {
      SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | vsync,
      SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE,
      SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE | vsync,
      SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE,
  };
  for (const Uint32 flags : attempts) {
    if (SDL_Renderer* created = SDL_CreateRenderer(window, -1, flags)) return created;
  }
  return nullptr;
}

void CloseVideo() {
  if (backBuffer != nullptr) SDL_DestroyTexture(backBuffer);
  if (renderer != nullptr) SDL_DestroyRenderer(renderer);
  if (window != nullptr) DestroyWindowQuietly(window);
  backBuffer = nullptr;
  renderer = nullptr;
  window = nullptr;
  SDL_Quit();
}

}  // namespace

SDL_Window* Window() { return window; }
SDL_Renderer* Renderer() { return renderer; }
SDL_Texture* BackBuffer() { return backBuffer; }

bool RendersInSoftware() {
  SDL_RendererInfo info;
  return renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0 &&
         (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

}  // namespace sdl_backend

using namespace sdl_backend;

void SetWindowedMode(bool wantWindow) { windowed = wantWindow; }

void SetWindowScale(int wanted) { scale = wanted < 1 ? 1 : wanted > 4 ? 4 : wanted; }

void SetWindowCaption(const char* text) {
  SDL_utf8strlcpy(caption, text != nullptr ? text : "", sizeof caption);
}

int InitPlatform() {
  if (window != nullptr) return 0;
  if (SDL_Init(SDL_INIT_VIDEO) != 0 || LandedOnInvisibleDriver()) {
    SDL_Quit();
    return -1;
  }
  WatchForLostWindow();
  // Hidden until the renderer is settled: picking one may replace the window,
  // and the player should see only the final one.
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN |
                       (windowed ? 0u : Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP});
  const int fits = FittingScale();
  window = SDL_CreateWindow(caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            kScreenWidth * fits, kScreenHeight * fits, flags);
  if (window != nullptr) renderer = CreateRenderer();
  if (renderer != nullptr) {
    backBuffer = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   kScreenWidth, kScreenHeight);
  }
  if (backBuffer == nullptr) {
    CloseVideo();
    return -1;
  }
  RememberSettledWindow(window);
  SDL_ShowWindow(window);
  SDL_SetTextureScaleMode(backBuffer, SDL_ScaleModeNearest);
  // Every pixel of it is opaque, so the present can copy it instead of
  // blending it over the window: the same picture, and on the software
  // renderer a plain copy instead of a blend of every pixel.
  SDL_SetTextureBlendMode(backBuffer, SDL_BLENDMODE_NONE);
  SelectBackBuffer();
  ClearBackBuffer();

  LoadIndicator();
  StartControllers();
  StartSound();
  ResetDrawing();
  ResetEvents();
  ResetPacing();
  return 0;
}

void ShutdownPlatform() {
  if (window == nullptr) return;
  // Textures die with their renderer, so the tables that point at them go first.
  ReleasePictures();
  ReleaseIndicator();
  StopSound();
  StopControllers();
  CloseVideo();
}
