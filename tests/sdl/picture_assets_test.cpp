// The game's own pictures in data/, loaded through the SDL backend as the
// game loads them: every sheet cut exactly into its grid, every tile the game
// draws showing art on a black screen and nothing where it never draws, black
// keyed out around the art, and the angel taking the charge flash.
#include <string>
#include <vector>

#include "sdl_fixture.h"

namespace {

// As the game loads them; columns 0 for a single picture taken whole.
struct Sheet {
  const char* file;
  int tiles, columns, rows, tileWidth, tileHeight;
};

const Sheet kSheets[] = {
    {"angel.bmp", 6, 6, 1, 32, 32},    {"enemy.bmp", 6, 3, 2, 32, 32},
    {"coin.bmp", 9, 3, 3, 32, 32},     {"bullet.bmp", 1, 0, 0, 0, 0},
    {"allow.bmp", 1, 0, 0, 0, 0},      {"lance.bmp", 1, 0, 0, 0, 0},
    {"heart.bmp", 1, 0, 0, 0, 0},      {"title_rx.bmp", 1, 0, 0, 0, 0},
    {"cloud.bmp", 2, 1, 2, 72, 96},    {"cloud2.bmp", 2, 1, 2, 72, 96},
    {"cloud3.bmp", 2, 1, 2, 72, 96},   {"score.bmp", 3, 3, 1, 24, 12},
    {"enlife.bmp", 10, 10, 1, 8, 12},  {"char.bmp", 48, 6, 8, 16, 16},
};

// Glyphs no caption uses; the sheet leaves them empty.
bool UnusedGlyph(int glyph) { return glyph == 0 || glyph == 21 || glyph == 22 || glyph >= 30; }

class PictureAssets : public sdltest::PlatformTest {
 protected:
  static std::vector<PictureHandle> Load(const Sheet& sheet) {
    const std::string path = std::string(CORVANET_SOURCE_DIR) + "/data/" + sheet.file;
    if (sheet.columns == 0) return {LoadPicture(path.c_str())};
    std::vector<PictureHandle> handles(static_cast<std::size_t>(sheet.tiles), -1);
    EXPECT_EQ(LoadPictureGrid(path.c_str(), sheet.tiles, sheet.columns, sheet.rows, sheet.tileWidth,
                              sheet.tileHeight, handles.data()),
              0)
        << sheet.file;
    return handles;
  }

  // The back buffer's pixels in a rectangle, read back at once, as 0xRRGGBB.
  static std::vector<Uint32> ReadArea(int x, int y, int width, int height) {
    std::vector<Uint32> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const SDL_Rect area{x, y, width, height};
    sdl_backend::SettleDrawing();
    EXPECT_EQ(SDL_RenderReadPixels(sdl_backend::Renderer(), &area, SDL_PIXELFORMAT_ARGB8888,
                                   pixels.data(), width * 4),
              0)
        << SDL_GetError();
    for (Uint32& pixel : pixels) pixel &= 0xFFFFFFu;
    return pixels;
  }

  static int CountNot(const std::vector<Uint32>& pixels, Uint32 colour) {
    int count = 0;
    for (const Uint32 pixel : pixels) count += pixel != colour ? 1 : 0;
    return count;
  }
};

TEST_F(PictureAssets, EverySheetIsCutExactlyIntoItsGrid) {
  for (const Sheet& sheet : kSheets) {
    SCOPED_TRACE(sheet.file);
    const std::vector<PictureHandle> handles = Load(sheet);
    for (std::size_t i = 0; i < handles.size(); ++i) {
      const sdl_backend::Picture* picture = sdl_backend::FindPicture(handles[i]);
      ASSERT_NE(picture, nullptr) << "tile " << i;
      int width = 0, height = 0;
      ASSERT_EQ(SDL_QueryTexture(picture->texture, nullptr, nullptr, &width, &height), 0);
      if (sheet.columns == 0) {
        // A single picture is drawn whole.
        EXPECT_EQ(picture->source.w, width);
        EXPECT_EQ(picture->source.h, height);
        continue;
      }
      // Nothing beyond the grid: the file is exactly the tiles.
      EXPECT_EQ(width, sheet.columns * sheet.tileWidth);
      EXPECT_EQ(height, sheet.rows * sheet.tileHeight);
      const int n = static_cast<int>(i);
      EXPECT_EQ(picture->source.x, n % sheet.columns * sheet.tileWidth) << "tile " << i;
      EXPECT_EQ(picture->source.y, n / sheet.columns * sheet.tileHeight) << "tile " << i;
    }
  }
}

TEST_F(PictureAssets, EveryTileShowsArtWhereTheGameDrawsIt) {
  for (const Sheet& sheet : kSheets) {
    const std::vector<PictureHandle> handles = Load(sheet);
    for (std::size_t i = 0; i < handles.size(); ++i) {
      const sdl_backend::Picture* picture = sdl_backend::FindPicture(handles[i]);
      ASSERT_NE(picture, nullptr) << sheet.file;
      ClearBackBuffer();
      DrawPicture(0, 0, handles[i]);
      const int drawn = CountNot(ReadArea(0, 0, picture->source.w, picture->source.h), 0);
      const std::string file = sheet.file;
      if (file == "char.bmp" && UnusedGlyph(static_cast<int>(i))) {
        EXPECT_EQ(drawn, 0) << "glyph " << i << " is never drawn and should be empty";
      } else if (file != "enemy.bmp" || i < 3) {
        EXPECT_GT(drawn, 0) << file << " tile " << i;
      }
    }
  }
}

TEST_F(PictureAssets, BlackAroundTheArtLetsTheSkyThrough) {
  const Colour day = MakeColour(128, 128, 255);
  for (const Sheet& sheet : kSheets) {
    const std::string file = sheet.file;
    if (file.starts_with("cloud")) continue;  // the near cloud bank is solid on purpose
    const std::vector<PictureHandle> handles = Load(sheet);
    const PictureHandle first = handles[file == "char.bmp" ? 1 : 0];  // glyph 0 is empty
    const sdl_backend::Picture* picture = sdl_backend::FindPicture(first);
    ASSERT_NE(picture, nullptr) << file;
    FillBox(0, 0, 640, 480, day);
    DrawPicture(0, 0, first);
    const int area = picture->source.w * picture->source.h;
    const int covered = CountNot(ReadArea(0, 0, picture->source.w, picture->source.h), 0x8080FFu);
    EXPECT_GT(covered, 0) << file;
    EXPECT_LT(covered, area) << file << " covers its whole rectangle";
  }
}

TEST_F(PictureAssets, TheAngelTakesTheChargeFlash) {
  const std::vector<PictureHandle> angel = Load(kSheets[0]);
  struct Flash {
    int red, green, blue;
    int shift;  // where the channel the flash leaves sits in 0xRRGGBB
  };
  for (const Flash& flash : {Flash{0, 255, 0, 8}, Flash{0, 0, 255, 0}, Flash{255, 0, 0, 16}}) {
    for (const int tile : {0, 4}) {
      ClearBackBuffer();
      SetTint(flash.red, flash.green, flash.blue);
      DrawPicture(0, 0, angel[static_cast<std::size_t>(tile)]);
      SetTint(255, 255, 255);
      // Bright in the flash's own channel and nothing in the others: the
      // light robe and wings.
      int bright = 0;
      for (const Uint32 pixel : ReadArea(0, 0, 32, 32)) {
        const Uint32 kept = pixel >> flash.shift & 0xFFu;
        const Uint32 others = pixel & ~(0xFFu << flash.shift);
        bright += others == 0 && kept >= 180 ? 1 : 0;
      }
      EXPECT_GE(bright, 150) << "tile " << tile << " in the tint (" << flash.red << ", " << flash.green
                             << ", " << flash.blue << ")";
    }
  }
}

}  // namespace
