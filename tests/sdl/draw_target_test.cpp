// Drawing straight into the window's image (the software renderer, a window
// of exactly 640 x 480) and drawing into the back buffer that is then copied
// across give the same picture, pixel for pixel: opaque, keyed, see-through,
// tinted and turned pictures, boxes and circles laid over each other.
#include <functional>
#include <vector>

#include "sdl_fixture.h"

namespace {

using sdltest::Rgb;

class SdlDrawTarget : public sdltest::PlatformTest {
 protected:
  void TearDown() override {
    sdl_backend::AllowDrawingToWindow(true);
    sdltest::PlatformTest::TearDown();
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
  // The software renderer, as where there is no GPU.
  ShutdownPlatform();
  const sdltest::ScopedEnv software("SDL_RENDER_DRIVER", "software");
  SetWindowedMode(true);
  ASSERT_EQ(InitPlatform(), 0) << SDL_GetError();
  ASSERT_TRUE(sdl_backend::RendersInSoftware());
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
