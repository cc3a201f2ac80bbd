// A window larger than the picture on an X server without a GPU (Xvfb): the
// software renderer, where drawing may go straight into the window's image.
// Twice the scale, a window resized to 1280 x 960 while the game runs, and
// full screen each show every captured frame whole, and equal pixel for pixel
// to the unscaled window's frame of the same moment doubled: 15 frames of the
// title and 15 of play each. The frames are stepped by the test, so that "the
// same moment" is the same frame of the same seed and keys.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/program.h"
#include "platform/sdl/sdl_internal.h"
#include "shell/run_frame.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "window_capture.h"

namespace {

using window_capture::Capture;
using window_capture::Grab;
using window_capture::XWindowOf;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr std::uint32_t kSeed = 20261214;
constexpr int kZPressed = 100;  // Z on the title starts a game here

// The keys of each frame: the title, a tap of Z, then flying about while
// charging and letting go, so that shots, enemies and coins come on screen.
std::uint32_t PadBitsAt(int frame) {
  if (frame < kZPressed) return 0;
  if (frame < kZPressed + 3) return kPadZ;
  const int played = frame - kZPressed;
  std::uint32_t bits = played % 50 < 35 ? kPadZ : 0;
  bits |= played / 40 % 2 == 0 ? kPadRight : kPadLeft;
  if (played % 90 < 20) bits |= kPadUp;
  return bits;
}

// The frames captured: 15 on the title, 15 in play.
std::set<int> CapturedFrames() {
  std::set<int> frames;
  for (int i = 0; i < 15; ++i) frames.insert(30 + 4 * i);
  for (int i = 0; i < 15; ++i) frames.insert(160 + 9 * i);
  return frames;
}

// The pixels of `large` that differ from `small` with each of its pixels
// made a square of `factor` x `factor`.
long DifferingPixels(const Capture& large, const Capture& small, int factor) {
  long differing = 0;
  for (int y = 0; y < large.height; ++y) {
    for (int x = 0; x < large.width; ++x) {
      const std::uint32_t shown = large.pixels[static_cast<std::size_t>(y * large.width + x)];
      const std::uint32_t meant = small.pixels[static_cast<std::size_t>(y / factor * small.width + x / factor)];
      differing += shown != meant ? 1 : 0;
    }
  }
  return differing;
}

class ScaledWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Running()) << "Xvfb did not start";
    setenv("DISPLAY", server_.name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_RENDER_DRIVER");
    SetDataFolder(CORVANET_SOURCE_DIR "/data");
    ASSERT_TRUE(x_.Open());
  }

  void TearDown() override {
    ShutdownPlatform();
    SetWindowedMode(true);
    SetWindowScale(1);
  }

  // One run from start-up to the last captured frame; `settle` runs after
  // the first frame, for a change to the window while the game goes on.
  std::vector<Capture> Run(bool windowed, int scale, const std::function<void()>& settle = {}) {
    std::vector<Capture> shots;
    SetWindowedMode(windowed);
    SetWindowScale(scale);
    SetWindowCaption("Corvanet under test");
    if (InitPlatform() != 0) {
      ADD_FAILURE() << "the platform did not start: " << SDL_GetError();
      return shots;
    }
    // Without a GPU the game draws with SDL's software renderer, the case
    // the straight-to-the-window drawing is for.
    EXPECT_TRUE(sdl_backend::RendersInSoftware());
    sdl_backend::SetPacing(false);
    StartUp(state_, assets_, kSeed);
    const unsigned long window = XWindowOf(sdl_backend::Window());
    const std::set<int> captured = CapturedFrames();
    for (int frame = 0; frame <= *captured.rbegin(); ++frame) {
      HoldPadBits(PadBitsAt(frame));
      const bool goOn = RunFrame(state_, assets_);
      ReleasePadBits();
      if (!goOn) {
        ADD_FAILURE() << "the game ended at frame " << frame;
        break;
      }
      if (frame == 0 && settle) settle();
      if (captured.count(frame) != 0) {
        EXPECT_EQ(state_.scene, frame < kZPressed ? Scene::kTitle : Scene::kPlay) << "frame " << frame;
        shots.push_back(Grab(x_.display(), window, frame));
      }
    }
    ShutdownPlatform();
    return shots;
  }

  // Each shot of `large` is its frame of `small` doubled, every pixel of it.
  static void ExpectDoubled(const std::vector<Capture>& large, const std::vector<Capture>& small) {
    ASSERT_EQ(large.size(), small.size());
    int wrong = 0;
    for (std::size_t i = 0; i < large.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(large[i].frame));
      ASSERT_EQ(large[i].width, 2 * kWidth);
      ASSERT_EQ(large[i].height, 2 * kHeight);
      const long differing = DifferingPixels(large[i], small[i], 2);
      EXPECT_EQ(differing, 0) << "pixels differ from the unscaled frame doubled";
      wrong += differing != 0 ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0) << "of " << large.size() << " frames";
  }

  GameState state_{};
  AssetTable assets_{};
  testsupport::Xvfb server_{2 * kWidth, 2 * kHeight};
  testsupport::XConnection x_{server_.name()};
};

// The SDL window's size as SDL has taken it in, waited for.
bool SdlSeesSize(int width, int height) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    SDL_PumpEvents();
    int w = 0;
    int h = 0;
    SDL_GetWindowSizeInPixels(sdl_backend::Window(), &w, &h);
    if (w == width && h == height) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(ScaledWindow, EveryFrameIsTheUnscaledFrameDoubled) {
  const std::vector<Capture> unscaled = Run(true, 1);
  ASSERT_EQ(unscaled.size(), CapturedFrames().size());
  for (const Capture& shot : unscaled) ASSERT_EQ(shot.width, kWidth);
  // The shots are the moving game: the title's clouds move, and play is
  // another picture again.
  EXPECT_NE(unscaled.front().pixels, unscaled[1].pixels);
  EXPECT_NE(unscaled.front().pixels, unscaled.back().pixels);

  {
    SCOPED_TRACE("--scale 2");
    ExpectDoubled(Run(true, 2), unscaled);
  }
  {
    SCOPED_TRACE("resized to 1280 x 960 after start-up");
    const std::vector<Capture> resized = Run(true, 1, [this] {
      window_capture::Resize(x_.display(), XWindowOf(sdl_backend::Window()), 2 * kWidth, 2 * kHeight);
      ASSERT_TRUE(SdlSeesSize(2 * kWidth, 2 * kHeight)) << "the resize never reached SDL";
    });
    ExpectDoubled(resized, unscaled);
  }
  {
    SCOPED_TRACE("full screen on a 1280 x 960 screen");
    // Full screen is the window manager's to grant.
    testsupport::TempDir folder;
    const std::string config = folder.File("jwmrc");
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<JWM></JWM>\n";
    testsupport::Child manager = testsupport::Start(
        {"jwm", "-display", server_.name(), "-f", config}, {});
    ASSERT_TRUE(manager.Started()) << "jwm did not start";
    ASSERT_TRUE(window_capture::WaitForWindowManager(x_.display())) << "jwm did not take the screen";
    const std::vector<Capture> full = Run(false, 1, [] {
      ASSERT_TRUE(SdlSeesSize(2 * kWidth, 2 * kHeight)) << "the window never filled the screen";
    });
    ExpectDoubled(full, unscaled);
  }
}

}  // namespace
