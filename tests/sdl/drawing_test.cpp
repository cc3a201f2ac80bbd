// Boxes, circles, blending, clearing, and where the back buffer lands in the
// window.
#include <cmath>
#include <ostream>

#include "sdl_fixture.h"

namespace {

using sdltest::ColourNear;
using sdltest::ReadPixel;
using sdltest::Rgb;

using sdltest::kBlack;
using sdltest::kWhite;

class SdlDrawing : public sdltest::PlatformTest {};

bool IsBlack(const Rgb& pixel) { return pixel.red == 0 && pixel.green == 0 && pixel.blue == 0; }

TEST_F(SdlDrawing, BoxStopsJustBeforeItsEndCorner) {
  FillBox(10, 10, 20, 15, MakeColour(255, 255, 255));
  // Drawn the wrong way round, a box has no inside.
  FillBox(40, 40, 30, 30, MakeColour(255, 255, 255));

  EXPECT_TRUE(ColourNear(ReadPixel(10, 10), kWhite, 0));
  EXPECT_TRUE(ColourNear(ReadPixel(19, 14), kWhite, 0));
  for (const auto& [x, y] : {std::pair{20, 14}, {19, 15}, {9, 10}, {10, 9}, {35, 35}}) {
    EXPECT_TRUE(ColourNear(ReadPixel(x, y), kBlack, 0)) << x << ", " << y;
  }
}

// Frames run ahead of a watched replay leave the picture as it was, and
// drawing comes back with the shown frames.
TEST_F(SdlDrawing, FramesNotShownDrawNothing) {
  FillBox(0, 0, 20, 20, MakeColour(255, 255, 255));
  for (const FrameOutput output : {FrameOutput::kUnseen, FrameOutput::kSkipped}) {
    SetFrameOutput(output);
    ClearBackBuffer();
    FillBox(0, 0, 10, 10, MakeColour(0, 240, 100));
    FillDisc(10, 10, 5, MakeColour(0, 240, 100));
    PresentFrame();
    SetFrameOutput(FrameOutput::kShown);
    EXPECT_TRUE(ColourNear(ReadPixel(5, 5), kWhite, 0)) << static_cast<int>(output);
    EXPECT_TRUE(ColourNear(ReadPixel(15, 10), kWhite, 0)) << static_cast<int>(output);
  }
  FillBox(0, 0, 10, 10, MakeColour(0, 240, 100));
  EXPECT_TRUE(ColourNear(ReadPixel(5, 5), {0, 240, 100}, 0));
}

TEST_F(SdlDrawing, HalfBlendedBoxMixesWithWhatIsThere) {
  FillBox(0, 0, 10, 10, MakeColour(200, 40, 0));
  SetBlendAlpha(kBlendAlpha, 128);
  FillBox(0, 0, 10, 10, MakeColour(0, 240, 100));
  SetBlendAlpha(kBlendNone, 255);
  FillBox(0, 5, 10, 10, MakeColour(0, 240, 100));

  EXPECT_TRUE(ColourNear(ReadPixel(2, 2), {100, 140, 50}, 3));
  EXPECT_TRUE(ColourNear(ReadPixel(2, 7), {0, 240, 100}, 0)) << "opaque again after kBlendNone";
}

TEST_F(SdlDrawing, ClearingIgnoresTheBlendSetting) {
  FillBox(0, 0, 640, 480, MakeColour(255, 255, 255));
  SetBlendAlpha(kBlendAlpha, 64);
  ClearBackBuffer();
  EXPECT_TRUE(ColourNear(ReadPixel(0, 0), kBlack, 0));
  EXPECT_TRUE(ColourNear(ReadPixel(639, 479), kBlack, 0));
}

// Every pixel around a circle drawn at (cx, cy): set pixels lie on the radius,
// the inside stays untouched, and every set pixel has the same colour.
void ExpectOutline(int cx, int cy, int radius, const Rgb& colour, int tolerance) {
  for (int y = cy - radius - 2; y <= cy + radius + 2; ++y) {
    for (int x = cx - radius - 2; x <= cx + radius + 2; ++x) {
      const Rgb pixel = ReadPixel(x, y);
      const double distance = std::hypot(x - cx, y - cy);
      if (IsBlack(pixel)) {
        EXPECT_GT(std::abs(distance - radius), 0.0) << "gap in the outline at " << x << ", " << y;
        continue;
      }
      EXPECT_LT(std::abs(distance - radius), 0.8) << "stray pixel at " << x << ", " << y;
      EXPECT_TRUE(ColourNear(pixel, colour, tolerance)) << "at " << x << ", " << y;
    }
  }
}

TEST_F(SdlDrawing, DiscIsAOnePixelOutline) {
  constexpr int kCx = 50, kCy = 60, kRadius = 10;
  FillDisc(kCx, kCy, kRadius, MakeColour(255, 255, 255));

  ExpectOutline(kCx, kCy, kRadius, kWhite, 0);
  EXPECT_TRUE(ColourNear(ReadPixel(kCx, kCy), kBlack, 0));
  EXPECT_TRUE(ColourNear(ReadPixel(kCx + kRadius / 2, kCy), kBlack, 0));
  EXPECT_TRUE(ColourNear(ReadPixel(kCx + kRadius - 1, kCy), kBlack, 0));
  EXPECT_TRUE(ColourNear(ReadPixel(kCx + 7, kCy + 7), kWhite, 0));
}

TEST_F(SdlDrawing, BlendedDiscCoversEachPixelOnce) {
  // Where the octants meet, a point laid twice would come out brighter.
  SetBlendAlpha(kBlendAlpha, 128);
  FillDisc(100, 100, 10, MakeColour(255, 255, 255));
  FillDisc(200, 100, 1, MakeColour(255, 255, 255));

  ExpectOutline(100, 100, 10, {128, 128, 128}, 2);
  ExpectOutline(200, 100, 1, {128, 128, 128}, 2);
}

TEST_F(SdlDrawing, LargeDiscIsCompleteAndClipped) {
  // Many more points than go out at once, and parts of the circle off the buffer.
  constexpr int kCx = 320, kCy = 240, kRadius = 300;
  FillDisc(kCx, kCy, kRadius, MakeColour(255, 255, 255));

  EXPECT_TRUE(ColourNear(ReadPixel(kCx, kCy), kBlack, 0));
  EXPECT_TRUE(ColourNear(ReadPixel(kCx, 0), kBlack, 0));
  // Row by row down the steep sides, the outline is where the circle says.
  for (int y = 30; y <= 450; y += 10) {
    const int reach = static_cast<int>(std::lround(std::sqrt(kRadius * kRadius - (y - kCy) * (y - kCy))));
    for (const int x : {kCx - reach, kCx + reach}) {
      const bool found = !IsBlack(ReadPixel(x - 1, y)) || !IsBlack(ReadPixel(x, y)) ||
                         !IsBlack(ReadPixel(x + 1, y));
      EXPECT_TRUE(found) << "no outline near " << x << ", " << y;
    }
  }
}

struct Output {
  int width, height;
  SDL_Rect expected;
};
void PrintTo(const Output& value, std::ostream* out) { *out << value.width << " x " << value.height; }


class SdlLetterbox : public ::testing::TestWithParam<Output> {};

TEST_P(SdlLetterbox, FitsAndCentresTheBackBuffer) {
  const Output& output = GetParam();
  const SDL_Rect got = sdl_backend::LetterboxRect(output.width, output.height);
  EXPECT_EQ(got.x, output.expected.x);
  EXPECT_EQ(got.y, output.expected.y);
  EXPECT_EQ(got.w, output.expected.w);
  EXPECT_EQ(got.h, output.expected.h);
}

INSTANTIATE_TEST_SUITE_P(
    , SdlLetterbox,
    ::testing::Values(Output{640, 480, {0, 0, 640, 480}},         // the window as opened
                      Output{1920, 1080, {240, 0, 1440, 1080}},   // wide: bars left and right
                      Output{1280, 1024, {0, 32, 1280, 960}},     // tall: bars above and below
                      Output{1281, 960, {0, 0, 1280, 960}},       // odd spare pixel goes right
                      Output{320, 240, {0, 0, 320, 240}},         // smaller than the buffer
                      Output{0, 0, {0, 0, 0, 0}}));               // minimised

}  // namespace
