// Loading pictures and sheets, and drawing them plain, turned, see-through and
// tinted.
#include <cstdio>
#include <numbers>
#include <ostream>
#include <vector>

#include "sdl_fixture.h"

namespace {

using sdltest::ColourNear;
using sdltest::ReadPixel;
using sdltest::Rgb;

using sdltest::kBlack;
using sdltest::kWhite;
// Opaque mid grey, so it can never be taken for the black transparency key.
constexpr Rgb kGrey{120, 120, 120};
constexpr Rgb kRed{255, 0, 0};

class SdlPictures : public sdltest::PlatformTest {
 protected:
  // A temporary folder per test, for the pictures each test writes.
  sdltest::TempDir dir_;

  // Whether any pixel of the region differs from black.
  bool AnythingDrawnIn(int x, int y, int width, int height) {
    // Reads one pixel at a time through ReadPixel and stops at the first pixel that is not black.
    for (int row = y; row < y + height; ++row) {
      for (int column = x; column < x + width; ++column) {
        const Rgb pixel = ReadPixel(column, row);
        if (pixel.red != 0 || pixel.green != 0 || pixel.blue != 0) return true;
      }
    }
    return false;
  }
};

TEST_F(SdlPictures, OnlyPureBlackIsTransparentEvenWhenBlended) {
  // Four pixels: pure black, two near-blacks and white.
  const std::vector<Rgb> strip = {kBlack, {16, 16, 24}, {0, 0, 1}, kWhite};
  const std::string path = dir_.File("strip.bmp");
  sdltest::WriteBmp(path, 4, 1, [&](int x, int) { return strip[static_cast<std::size_t>(x)]; });
  const PictureHandle picture = LoadPicture(path.c_str());
  ASSERT_GE(picture, 0);

  // Row 10 is drawn opaque and row 20 at alpha 128, so both paths must respect the black key.
  const Colour background = MakeColour(200, 0, 0);
  FillBox(0, 0, 40, 40, background);
  DrawPicture(10, 10, picture);
  SetBlendAlpha(kBlendAlpha, 128);
  DrawPicture(10, 20, picture);

  EXPECT_TRUE(ColourNear(ReadPixel(10, 10), {200, 0, 0}, 0));
  EXPECT_TRUE(ColourNear(ReadPixel(11, 10), {16, 16, 24}, 0));
  EXPECT_TRUE(ColourNear(ReadPixel(12, 10), {0, 0, 1}, 0));
  EXPECT_TRUE(ColourNear(ReadPixel(13, 10), kWhite, 0));
  // Half over the red background: the key must still leave it untouched.
  EXPECT_TRUE(ColourNear(ReadPixel(10, 20), {200, 0, 0}, 0));
  // At alpha 128 over (200, 0, 0): red 16 x 128 / 255 + 200 x 127 / 255 is about 108, green 16 x
  // 0.5 is 8, blue 24 x 0.5 is 12; the tolerance of 3 allows for rounding.
  EXPECT_TRUE(ColourNear(ReadPixel(11, 20), {108, 8, 12}, 3));
  // White at half alpha: (255 + 200) / 2 is about 228 in red, and half of 255 is about 128 in
  // green and blue.
  EXPECT_TRUE(ColourNear(ReadPixel(13, 20), {228, 128, 128}, 3));
}

TEST_F(SdlPictures, SheetTilesAreNumberedRowByRow) {
  // A 3 x 2 sheet of 4 x 4 tiles, each its own colour, cut from a sheet a
  // little larger than needed.
  const std::vector<Rgb> tileColours = {{250, 0, 0},   {0, 250, 0},   {0, 0, 250},
                                        {250, 250, 0}, {0, 250, 250}, {250, 0, 250}};
  const std::string path = dir_.File("sheet.bmp");
  // Tile i's colour is index y / 4 x 3 + x / 4; pixel (5, 6) falls in tile 1 x 3 + 1, which is 4.
  // The white margin past 12 x 8 must never show in any tile.
  sdltest::WriteBmp(path, 14, 9, [&](int x, int y) {
    if (x >= 12 || y >= 8) return kWhite;
    return tileColours[static_cast<std::size_t>(y / 4 * 3 + x / 4)];
  });
  PictureHandle tiles[6];
  // Arguments are tile count 6, then 3 columns, 2 rows and 4 x 4 tiles, written into the array.
  ASSERT_EQ(LoadPictureGrid(path.c_str(), 6, 3, 2, 4, 4, tiles), 0);

  for (int i = 0; i < 6; ++i) {
    ASSERT_GE(tiles[i], 0);
    // Tiles are drawn 10 apart, leaving a black gap of 6 pixels after each.
    DrawPicture(i * 10, 0, tiles[i]);
  }
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const Rgb& expected = tileColours[static_cast<std::size_t>(i)];
    // Opposite corners: a tile cut one pixel off would show a neighbour there.
    EXPECT_TRUE(ColourNear(ReadPixel(i * 10, 0), expected, 0));
    EXPECT_TRUE(ColourNear(ReadPixel(i * 10 + 3, 3), expected, 0));
    // Unscaled: nothing beyond the tile's own 4 x 4.
    EXPECT_TRUE(ColourNear(ReadPixel(i * 10 + 4, 0), kBlack, 0));
    EXPECT_TRUE(ColourNear(ReadPixel(i * 10, 4), kBlack, 0));
  }
}

struct BadSheet {
  const char* name;
  int width, height;  // 0: no file at all
  const char* junk;   // written instead of a picture when not null
};
// Lets gtest print a parameter by its name.
void PrintTo(const BadSheet& value, std::ostream* out) { *out << value.name; }


class SdlPicturesBadSheet : public SdlPictures, public ::testing::WithParamInterface<BadSheet> {};

TEST_P(SdlPicturesBadSheet, FailsWithHandlesThatDrawNothing) {
  const BadSheet& sheet = GetParam();
  const std::string path = dir_.File("bad.bmp");
  // Width 0 with no junk writes no file at all, giving the missing-file case.
  if (sheet.width > 0) {
    sdltest::WriteBmp(path, sheet.width, sheet.height, [](int, int) { return kWhite; });
  } else if (sheet.junk != nullptr) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(sheet.junk, file);
    std::fclose(file);
  }
  // Filled with 7 first, so the test shows the failing call writes -1 into every slot.
  PictureHandle tiles[6] = {7, 7, 7, 7, 7, 7};
  EXPECT_EQ(LoadPictureGrid(path.c_str(), 6, 3, 2, 4, 4, tiles), -1);
  for (const PictureHandle tile : tiles) {
    EXPECT_EQ(tile, -1);
    DrawPicture(0, 0, tile);
    DrawPictureRotated(20, 20, 1.0, tile);
  }
  // Only in the no-picture cases: a short sheet is still a valid single picture.
  if (sheet.width == 0) {
    EXPECT_EQ(LoadPicture(path.c_str()), -1);
  }
  EXPECT_FALSE(AnythingDrawnIn(0, 0, 40, 40));
}

INSTANTIATE_TEST_SUITE_P(, SdlPicturesBadSheet,
                         ::testing::Values(BadSheet{"Missing", 0, 0, nullptr},
                                           BadSheet{"NotAPicture", 0, 0, "BM but nothing else"},
                                           BadSheet{"OneColumnShort", 11, 8, nullptr},
                                           BadSheet{"OneRowShort", 12, 7, nullptr}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(SdlPictures, HandlesNeverLoadedDrawNothing) {
  const std::string path = dir_.File("one.bmp");
  sdltest::WriteBmp(path, 2, 2, [](int, int) { return kWhite; });
  const PictureHandle loaded = LoadPicture(path.c_str());
  ASSERT_GE(loaded, 0);
  // A handle one above the loaded one and a very large one, as well as negatives; the loaded
  // picture itself is never drawn, so all must stay black.
  for (const PictureHandle handle : {-1, -1000, loaded + 1, 1 << 30}) {
    DrawPicture(5, 5, handle);
    DrawPictureRotated(20, 20, 0.5, handle);
  }
  EXPECT_FALSE(AnythingDrawnIn(0, 0, 40, 40));
}

struct Turn {
  const char* name;
  double angle;
  int markerDx, markerDy;  // where the marker lands, from the centre
};
void PrintTo(const Turn& value, std::ostream* out) { *out << value.name; }


class SdlPicturesTurned : public SdlPictures, public ::testing::WithParamInterface<Turn> {};

TEST_P(SdlPicturesTurned, TurnsClockwiseAboutTheCentre) {
  // 9 x 5, grey, with a red marker on the right end of the middle row.
  const std::string path = dir_.File("arrow.bmp");
  // The centre is (4, 2), so the marker sits 4 pixels right of it when unturned.
  sdltest::WriteBmp(path, 9, 5, [](int x, int y) { return x == 8 && y == 2 ? kRed : kGrey; });
  const PictureHandle arrow = LoadPicture(path.c_str());
  ASSERT_GE(arrow, 0);

  const Turn& turn = GetParam();
  // The picture's centre lands on (100, 100); a quarter turn by +pi / 2 takes the marker from
  // (104, 100) to (100, 104), clockwise because y grows downward.
  DrawPictureRotated(100, 100, turn.angle, arrow);

  EXPECT_TRUE(ColourNear(ReadPixel(100, 100), kGrey, 0)) << "the centre belongs at (100, 100)";
  EXPECT_TRUE(ColourNear(ReadPixel(100 + turn.markerDx, 100 + turn.markerDy), kRed, 0));
  EXPECT_TRUE(ColourNear(ReadPixel(100 - turn.markerDx, 100 - turn.markerDy), kGrey, 0));
  // Unscaled: the far end of the turned picture is the marker, one past it is bare.
  const int dx = turn.markerDx == 0 ? 0 : turn.markerDx / 4;
  const int dy = turn.markerDy == 0 ? 0 : turn.markerDy / 4;
  EXPECT_TRUE(ColourNear(ReadPixel(100 + turn.markerDx + dx, 100 + turn.markerDy + dy), kBlack, 0));
}

INSTANTIATE_TEST_SUITE_P(, SdlPicturesTurned,
                         ::testing::Values(Turn{"Unturned", 0.0, 4, 0},
                                           Turn{"QuarterClockwise", std::numbers::pi / 2, 0, 4},
                                           Turn{"HalfTurn", std::numbers::pi, -4, 0},
                                           Turn{"QuarterBack", -std::numbers::pi / 2, 0, -4}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(SdlPictures, TintMultipliesPictureColours) {
  const std::string path = dir_.File("two.bmp");
  sdltest::WriteBmp(path, 2, 1, [](int x, int) { return x == 0 ? kWhite : Rgb{200, 100, 50}; });
  const PictureHandle picture = LoadPicture(path.c_str());
  ASSERT_GE(picture, 0);

  // The tint multiplies each channel by its value / 255: 100 x 128 / 255 is about 50 and 50 x 0 is
  // 0, giving (200, 50, 0).
  SetTint(255, 128, 0);
  DrawPicture(0, 0, picture);
  // The tint is put back to white before the second draw, so row 1 shows the picture's own colours
  // exactly.
  SetTint(255, 255, 255);
  DrawPicture(0, 1, picture);

  EXPECT_TRUE(ColourNear(ReadPixel(0, 0), {255, 128, 0}, 1));
  EXPECT_TRUE(ColourNear(ReadPixel(1, 0), {200, 50, 0}, 1));
  EXPECT_TRUE(ColourNear(ReadPixel(0, 1), kWhite, 0));
  EXPECT_TRUE(ColourNear(ReadPixel(1, 1), {200, 100, 50}, 0));
}

}  // namespace
