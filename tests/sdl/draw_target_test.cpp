// Drawing straight into the window's image (the software renderer, a window
// of exactly 640 x 480) and drawing into the back buffer that is then copied
// across give the same picture, pixel for pixel: opaque, keyed, see-through,
// tinted and turned pictures, boxes and circles laid over each other. And in
// the window's image, plain pictures blitted from their run-length encoded
// tiles give the same bytes as the renderer drawing every picture itself.
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "sdl_fixture.h"
#include "shell/run_frame.h"

namespace {

using sdltest::Rgb;

class SdlDrawTarget : public sdltest::PlatformTest {
 protected:
  void TearDown() override {
    sdl_backend::AllowDrawingToWindow(true);
    sdl_backend::AllowTileBlits(true);
    sdltest::PlatformTest::TearDown();
    SetDataFolder(nullptr);
  }

  // The software renderer, as where there is no GPU, queueing its draws as
  // the game's does, so that a blit has a queue to wait for.
  void ReopenOnSoftwareRenderer() {
    ShutdownPlatform();
    const sdltest::ScopedEnv software("SDL_RENDER_DRIVER", "software");
    const sdltest::ScopedEnv batched("SDL_RENDER_BATCHING", "1");
    SetWindowedMode(true);
    ASSERT_EQ(InitPlatform(), 0) << SDL_GetError();
    ASSERT_TRUE(sdl_backend::RendersInSoftware());
  }

  // Every pixel of the frame just drawn, read back as ARGB.
  std::vector<Uint32> Pixels() {
    sdl_backend::SettleDrawing();
    std::vector<Uint32> pixels(640 * 480);
    EXPECT_EQ(SDL_RenderReadPixels(sdl_backend::Renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888,
                                   pixels.data(), 640 * 4),
              0)
        << SDL_GetError();
    for (Uint32& pixel : pixels) pixel &= 0x00FFFFFFu;  // only the colour is shown
    return pixels;
  }

  void DrawScene(PictureHandle sprite) {
    ClearBackBuffer();
    FillBox(0, 0, 640, 480, MakeColour(128, 128, 255));
    for (int i = 0; i < 12; ++i) DrawPicture(-20 + 60 * i, 280 + (i % 3) * 30, sprite);
    SetBlendAlpha(kBlendAlpha, 140);
    DrawPicture(100, 100, sprite);
    FillBox(50, 50, 400, 200, MakeColour(255, 160, 0));
    FillDisc(320, 240, 90, MakeColour(0, 24, 96));
    SetBlendAlpha(kBlendNone, 255);
    SetTint(255, 64, 64);
    DrawPicture(500, 60, sprite);
    SetTint(255, 255, 255);
    for (int i = 0; i < 8; ++i) DrawPictureRotated(80 + 70 * i, 420, 0.4 * i, sprite);
    FillDisc(600, 400, 30, MakeColour(255, 255, 255));
  }

  sdltest::TempDir dir_;
};

TEST_F(SdlDrawTarget, WindowAndBackBufferGiveTheSamePicture) {
  ASSERT_NO_FATAL_FAILURE(ReopenOnSoftwareRenderer());
  const std::string path = dir_.File("sprite.bmp");
  // A keyed border round a shaded body, so keying, blending and tinting all
  // meet pixels of their own.
  sdltest::WriteBmp(path, 40, 30, [](int x, int y) {
    if (x < 3 || y < 3 || x > 36 || y > 26) return Rgb{0, 0, 0};
    return Rgb{40 + 5 * x, 250 - 6 * y, (x * y) % 256};
  });
  const PictureHandle sprite = LoadPicture(path.c_str());
  ASSERT_GE(sprite, 0);

  sdl_backend::AllowDrawingToWindow(true);
  DrawScene(sprite);
  ASSERT_TRUE(sdl_backend::DrawingToWindow()) << "a 640 x 480 window on the software renderer";
  const std::vector<Uint32> direct = Pixels();

  sdl_backend::AllowDrawingToWindow(false);
  DrawScene(sprite);
  ASSERT_FALSE(sdl_backend::DrawingToWindow());
  const std::vector<Uint32> copied = Pixels();

  int differing = 0;
  for (std::size_t i = 0; i < direct.size(); ++i) differing += direct[i] != copied[i] ? 1 : 0;
  EXPECT_EQ(differing, 0) << "pixels differ between the two targets";
  // The scene is not one flat colour, or the comparison proves nothing.
  int kinds = 0;
  for (std::size_t i = 1; i < direct.size(); ++i) kinds += direct[i] != direct[i - 1] ? 1 : 0;
  EXPECT_GT(kinds, 1000);
}

GameState state;
AssetTable assets;

// Every pool full and strewn over the field and past its edges, so that
// pictures are cut off on every side: enemies with their life digits, coins
// of every tier, shots turned every way, defeat rings among score popups,
// and the HUD. The same every run.
void StrewTheField(GameState& game) {
  std::uint32_t seed = 20261214;
  const auto below = [&seed](int limit) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(limit));
  };
  game.scene = Scene::kPlay;
  game.lives = 2;
  game.score = 1234567;
  game.playerX = 320;
  game.playerY = 300;
  for (int i = 0; i < kEnemySlots; ++i) {
    game.EnemyPool[i] = {below(720) - 40.0, below(560) - 40.0, 0, 0, 0, 1 + below(150), 1 + i % 16, below(300)};
  }
  for (int i = 0; i < kProjectileSlots; ++i) {
    Projectile& p = game.ProjectilePool[i];
    p = {below(720) - 40.0, below(560) - 40.0, below(6283) / 1000.0, 4, static_cast<ProjectileKind>(1 + i % 3), 1, 1};
  }
  for (int i = 0; i < kCoinSlots; ++i) {
    game.CoinPool[i] = {below(720) - 40.0, below(560) - 40.0, 1 + i % 3, below(12), 0, 0, 0, 0};
  }
  for (int i = 0; i < kEffectSlots; ++i) {
    game.EffectPool[i] = {below(720) - 40.0, below(560) - 40.0, 1 + below(12), static_cast<EffectKind>(1 + i % 4)};
  }
}

// The window's image after the game draws one frame of `game`, every byte of
// it, the unused fourth byte of each pixel too.
std::vector<std::uint8_t> DrawnImage(const GameState& game, const std::function<void()>& over) {
  ClearBackBuffer();
  DrawFrame(game, assets);
  over();
  sdl_backend::SettleDrawing();
  SDL_RenderFlush(sdl_backend::Renderer());
  const SDL_Surface* image = sdl_backend::WindowImage();
  if (image == nullptr) return {};
  const std::size_t rowBytes = static_cast<std::size_t>(image->w) * image->format->BytesPerPixel;
  std::vector<std::uint8_t> bytes(rowBytes * static_cast<std::size_t>(image->h));
  for (int y = 0; y < image->h; ++y) {
    std::memcpy(bytes.data() + rowBytes * static_cast<std::size_t>(y),
                static_cast<const std::uint8_t*>(image->pixels) + static_cast<std::ptrdiff_t>(y) * image->pitch,
                rowBytes);
  }
  return bytes;
}

TEST_F(SdlDrawTarget, TileBlitsGiveTheRenderersFrameToTheByte) {
  SetDataFolder(CORVANET_SOURCE_DIR "/data");
  ASSERT_NO_FATAL_FAILURE(ReopenOnSoftwareRenderer());
  StartUp(state, assets, 7);
  StrewTheField(state);
  ASSERT_TRUE(sdl_backend::DrawingToWindow());
  const GameState strewn = state;

  // The game draws no picture see-through; the platform allows it, so some
  // go over a frame here, among opaque and tinted ones.
  const auto seeThrough = [] {
    for (int i = 0; i < 24; ++i) {
      SetBlendAlpha(kBlendAlpha, i % 3 == 0 ? 255 : 40 * (i % 6));
      DrawPicture(-16 + 28 * i, 200 + i % 4 * 9, assets.coinSheet[i % 9]);
      SetBlendAlpha(kBlendNone, 255);
      DrawPicture(-10 + 28 * i, 230, assets.enemySheet[i % 6]);
      SetTint(255, 40 * (i % 7), 128);
      DrawPicture(-4 + 28 * i, 260, assets.angelSheet[i % 6]);
      SetTint(255, 255, 255);
    }
  };
  const auto nothing = [] {};
  const struct {
    const char* name;
    std::function<void(GameState&)> change;
    std::function<void()> over = nullptr;
  } cases[] = {
      {"play with every pool full", [](GameState&) {}},
      {"see-through pictures over play", [](GameState&) {}, seeThrough},
      {"the charge flash tints the angel", [](GameState& g) { g.chargeFrames = 95; }},
      {"the stage fade darkens the sky see-through", [](GameState& g) {
         g.stage = 2;
         g.stageFadeTimer = 30;
       }},
      {"paused at night, the angel blinking", [](GameState& g) {
         g.paused = 1;
         g.skyIndex = 2;
         g.invincibleTimer = 100;
       }},
      {"the game over in the evening", [](GameState& g) {
         g.scene = Scene::kGameOver;
         g.skyIndex = 1;
       }},
      {"the title", [](GameState& g) { g.scene = Scene::kTitle; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state = strewn;
    c.change(state);
    const std::function<void()>& over = c.over ? c.over : nothing;
    sdl_backend::AllowTileBlits(true);
    const std::vector<std::uint8_t> blitted = DrawnImage(state, over);
    sdl_backend::AllowTileBlits(false);
    const std::vector<std::uint8_t> rendered = DrawnImage(state, over);
    ASSERT_EQ(blitted.size(), 640u * 480u * 4u);
    ASSERT_EQ(rendered.size(), blitted.size());
    int differing = 0;
    for (std::size_t i = 0; i < blitted.size(); i += 4) {
      differing += std::memcmp(&blitted[i], &rendered[i], 4) != 0 ? 1 : 0;
    }
    EXPECT_EQ(differing, 0) << "pixels differ";
    // A busy picture, or the comparison proves little.
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i < blitted.size(); i += 4 * 7) {
      std::uint32_t pixel;
      std::memcpy(&pixel, &blitted[i], 4);
      colours.insert(pixel);
    }
    EXPECT_GT(colours.size(), 20u);
  }
  // The tiles really were drawn from their run-length encoding.
  for (const PictureHandle handle : {assets.coinSheet[4], assets.characterSheet[1], assets.titlePicture}) {
    const sdl_backend::Picture* picture = sdl_backend::FindPicture(handle);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->tile, nullptr);
    EXPECT_NE(picture->tile->flags & SDL_RLEACCEL, 0u);
  }
}

// The clear at the start of a frame is left out when an opaque box over the
// whole area follows it, and only then: whatever comes first after it,
// everything the frame does not paint is black.
TEST_F(SdlDrawTarget, AClearHoldsUnderWhatFollowsIt) {
  const Colour white = MakeColour(255, 255, 255);
  const struct {
    const char* name;
    std::function<void()> draw;
    Rgb atCorner;  // (639, 479)
  } cases[] = {
      {"nothing", [] {}, {0, 0, 0}},
      {"a box short of the corner", [&] { FillBox(0, 0, 639, 480, white); }, {0, 0, 0}},
      {"a see-through box over all",
       [&] {
         SetBlendAlpha(kBlendAlpha, 128);
         FillBox(0, 0, 640, 480, white);
         SetBlendAlpha(kBlendNone, 255);
       },
       {128, 128, 128}},
      {"a circle", [&] { FillDisc(10, 10, 5, white); }, {0, 0, 0}},
      {"an opaque box over all, which stands for the clear", [&] { FillBox(-5, -5, 700, 500, MakeColour(9, 8, 7)); },
       {9, 8, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FillBox(0, 0, 640, 480, white);
    PresentFrame();
    ClearBackBuffer();
    c.draw();
    EXPECT_TRUE(sdltest::ColourNear(sdltest::ReadPixel(639, 479), c.atCorner, 1));
    PresentFrame();
  }
}

}  // namespace
