// Opening and closing the platform, and refusing to run where nothing can be
// seen.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>

#include "sdl_fixture.h"

namespace {

using sdltest::ScopedEnv;

using sdl_backend::BackBuffer;
using sdl_backend::Renderer;
using sdl_backend::Window;

// Parameterised on whether the window is windowed (true) or full screen (false); not a platform
// fixture, so each round opens and shuts the platform itself.
class SdlLifetime : public ::testing::TestWithParam<bool> {};

TEST_P(SdlLifetime, OpensAgainAfterEveryShutdown) {
  const bool windowed = GetParam();
  sdltest::TempDir dir;
  const std::string picturePath = dir.File("dot.bmp");
  sdltest::WriteBmp(picturePath, 1, 1, [](int, int) { return sdltest::Rgb{255, 255, 255}; });
  const std::string soundPath = dir.File("blip.wav");
  sdltest::WriteWav(soundPath, 0.05);

  // Three rounds show that InitPlatform succeeds again after every ShutdownPlatform, with nothing
  // left over from the round before.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    char caption[32];
    std::snprintf(caption, sizeof caption, "Corvanet %d", round);
    SetWindowedMode(windowed);
    SetWindowCaption(caption);
    // The buffer is overwritten before InitPlatform reads the caption, so the title check below
    // passes only if SetWindowCaption kept its own copy.
    std::strcpy(caption, "changed afterwards");
    ASSERT_EQ(InitPlatform(), 0) << SDL_GetError();

    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(std::string(SDL_GetWindowTitle(Window())), "Corvanet " + std::to_string(round));
    const Uint32 flags = SDL_GetWindowFlags(Window());
    EXPECT_NE(flags & SDL_WINDOW_RESIZABLE, 0u);
    EXPECT_EQ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP, !windowed);
    // A full-screen window takes the desktop's size, so only a windowed one is held to 640 by 480;
    // the back buffer is 640 by 480 in both modes.
    if (windowed) {
      int width = 0, height = 0;
      SDL_GetWindowSize(Window(), &width, &height);
      EXPECT_EQ(width, 640);
      EXPECT_EQ(height, 480);
    }
    int width = 0, height = 0;
    ASSERT_EQ(SDL_QueryTexture(BackBuffer(), nullptr, nullptr, &width, &height), 0);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_TRUE(sdl_backend::SoundIsOpen());

    // Everything a game loads and does in a frame, so that shutting down has
    // something to release.
    EXPECT_GE(LoadPicture(picturePath.c_str()), 0);
    const SoundHandle sound = LoadEffectSound(soundPath.c_str(), 3);
    EXPECT_GE(sound, 0);
    PlayEffect(sound);
    EXPECT_EQ(PumpMessages(), 0);
    ClearBackBuffer();
    PresentFrame();
    // After PresentFrame the target must be the window (a null target) when drawing goes straight
    // to it, or else the back buffer.
    EXPECT_EQ(SDL_GetRenderTarget(Renderer()), sdl_backend::DrawingToWindow() ? nullptr : BackBuffer())
        << "drawing goes on where it went";

    ShutdownPlatform();
    EXPECT_EQ(Window(), nullptr);
    EXPECT_EQ(Renderer(), nullptr);
    EXPECT_FALSE(sdl_backend::SoundIsOpen());
    // SDL_WasInit(0) gives the mask of every subsystem still running, so zero means all of them
    // were quit.
    EXPECT_EQ(SDL_WasInit(0), 0u) << "SDL is left running";
  }
}

INSTANTIATE_TEST_SUITE_P(, SdlLifetime, ::testing::Bool(),
                         [](const auto& tested) { return tested.param ? "Windowed" : "FullScreen"; });

// One environment per case; expected is InitPlatform's result, 0 for a start and -1 for a refusal.
struct Display {
  const char* name;
  const char* videoDriver;  // the SDL_VIDEODRIVER setting; null: unset
  int expected;
};
// Lets the test framework print a case by its name.
void PrintTo(const Display& value, std::ostream* out) { *out << value.name; }


class SdlNoDisplay : public ::testing::TestWithParam<Display> {};

TEST_P(SdlNoDisplay, OnlyAnInvisibleDriverAskedForByNameIsAccepted) {
  const Display& display = GetParam();
  // With both display variables cleared, no desktop display can be reached, so only a driver named
  // explicitly can succeed.
  const ScopedEnv noX("DISPLAY", nullptr);
  const ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
  const ScopedEnv driver("SDL_VIDEODRIVER", display.videoDriver);

  EXPECT_EQ(InitPlatform(), display.expected);
  EXPECT_EQ(Window() != nullptr, display.expected == 0);
  ShutdownPlatform();
  // ShutdownPlatform runs after a failed start as well and must leave SDL fully stopped.
  EXPECT_EQ(SDL_WasInit(0), 0u) << "a failed start must leave nothing running";
}

INSTANTIATE_TEST_SUITE_P(, SdlNoDisplay,
                         ::testing::Values(Display{"NothingNamed", nullptr, -1},
                                           Display{"EmptyName", "", -1},
                                           Display{"X11WithoutServer", "x11", -1},
                                           Display{"OffscreenByName", "offscreen", 0},
                                           Display{"DummyByName", "dummy", 0}),
                         [](const auto& tested) { return std::string(tested.param.name); });

class SdlInput : public sdltest::PlatformTest {};

// No events are pushed, so every key and pad bit must read as released, whether asked for by the
// game's key code or by an SDL scancode.
TEST_F(SdlInput, NothingHeldReadsAsNothing) {
  EXPECT_EQ(ReadPadBits(), 0u);
  EXPECT_EQ(IsKeyDown(kKeyEscape), 0);
  EXPECT_EQ(IsKeyDown(SDL_SCANCODE_SPACE), 0);
}

}  // namespace
