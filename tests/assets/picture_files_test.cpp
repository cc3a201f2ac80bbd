// The pictures the game loads, as the generator makes them from
// assets/pictures/: each a plain 24-bit BMP of the size and grid the game
// cuts it into, with art in every tile the game draws and none where it never
// draws. How the art looks is for the contact sheet and a reviewer's eye; the
// checks here are the ones a mistake in a source would trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "assetgen/assetgen.h"
#include "assetgen/picture_bmp.h"
#include "picture_bmp_check.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using assetgen::Image;
using assetgen::Rgb;
using picturecheck::IsEmpty;

const fs::path kSource = CORVANET_SOURCE_DIR;

// The size each file may have and the grid the game cuts it into. Sheets
// have a fixed size; single pictures are taken at their own size, within
// what their role on screen allows.
struct Expected {
  const char* file;
  int minWidth, maxWidth, minHeight, maxHeight;
  int columns, rows;
};

const Expected kPictures[] = {
    {"angel.bmp", 192, 192, 32, 32, 6, 1},
    {"enemy.bmp", 96, 96, 64, 64, 3, 2},
    {"coin.bmp", 96, 96, 96, 96, 3, 3},
    {"bullet.bmp", 8, 12, 8, 12, 1, 1},      // small and round
    {"allow.bmp", 16, 32, 4, 16, 1, 1},      // an arrow with a 16 x 16 hit box
    {"lance.bmp", 80, 112, 24, 40, 1, 1},    // about 96 x 32
    {"heart.bmp", 8, 16, 8, 16, 1, 1},       // drawn every 16 pixels
    {"title_rx.bmp", 1, 480, 1, 440, 1, 1},  // drawn at (160, 40) on 640 x 480
    {"cloud.bmp", 72, 72, 192, 192, 1, 2},
    {"cloud2.bmp", 72, 72, 192, 192, 1, 2},
    {"cloud3.bmp", 72, 72, 192, 192, 1, 2},
    {"score.bmp", 72, 72, 12, 12, 3, 1},
    {"enlife.bmp", 80, 80, 12, 12, 10, 1},
    {"char.bmp", 96, 96, 128, 128, 6, 8},
    {"indicator.bmp", 80, 80, 16, 16, 5, 1},  // speaker, note, cross, lit and unlit step
};

struct Tile {
  int x, y, width, height;
};

class GamePictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    images_ = std::make_unique<std::map<std::string, Image>>();
    problems_ = std::make_unique<std::map<std::string, std::string>>();
    for (const Expected& expected : kPictures) {
      const std::string path = (kSource / "data" / expected.file).string();
      Image image;
      std::string why;
      if (picturecheck::ParseBmp(testsupport::Slurp(path), image, why)) {
        (*images_)[expected.file] = image;
      } else {
        (*problems_)[expected.file] = why;
      }
    }
  }
  static void TearDownTestSuite() {
    images_.reset();
    problems_.reset();
  }

  // The picture, or a failed test when it did not parse.
  static const Image& Picture(const std::string& file) {
    static const Image kNone;
    const auto found = images_->find(file);
    if (found == images_->end()) {
      ADD_FAILURE() << file << ": " << (*problems_)[file];
      return kNone;
    }
    return found->second;
  }

  static Tile TileOf(const std::string& file, int n) {
    for (const Expected& expected : kPictures) {
      if (file != expected.file) continue;
      const Image& image = Picture(file);
      const int width = image.width / expected.columns;
      const int height = image.height / expected.rows;
      return {n % expected.columns * width, n / expected.columns * height, width, height};
    }
    ADD_FAILURE() << file << " is not in the table";
    return {};
  }

  static bool TileEmpty(const std::string& file, int n) {
    const Tile tile = TileOf(file, n);
    return IsEmpty(Picture(file), tile.x, tile.y, tile.width, tile.height);
  }

  static bool TilesEqual(const std::string& file, int a, int b) {
    const Image& image = Picture(file);
    const Tile first = TileOf(file, a);
    const Tile second = TileOf(file, b);
    for (int y = 0; y < first.height; ++y) {
      for (int x = 0; x < first.width; ++x) {
        if (image.At(first.x + x, first.y + y) != image.At(second.x + x, second.y + y)) return false;
      }
    }
    return true;
  }

  static std::unique_ptr<std::map<std::string, Image>> images_;
  static std::unique_ptr<std::map<std::string, std::string>> problems_;
};

std::unique_ptr<std::map<std::string, Image>> GamePictures::images_;
std::unique_ptr<std::map<std::string, std::string>> GamePictures::problems_;

TEST_F(GamePictures, EveryFileIsAPlain24BitBmpOfItsSizeAndGrid) {
  for (const Expected& expected : kPictures) {
    SCOPED_TRACE(expected.file);
    const Image& image = Picture(expected.file);
    EXPECT_GE(image.width, expected.minWidth);
    EXPECT_LE(image.width, expected.maxWidth);
    EXPECT_GE(image.height, expected.minHeight);
    EXPECT_LE(image.height, expected.maxHeight);
    EXPECT_EQ(image.width % expected.columns, 0);
    EXPECT_EQ(image.height % expected.rows, 0);
    EXPECT_FALSE(IsEmpty(image, 0, 0, image.width, image.height));
  }
}

TEST_F(GamePictures, EveryTileTheGameDrawsHasArt) {
  const std::map<std::string, int> kTileCounts = {
      {"angel.bmp", 6}, {"enemy.bmp", 3},  {"coin.bmp", 9},   {"cloud.bmp", 2},
      {"cloud2.bmp", 2}, {"cloud3.bmp", 2}, {"score.bmp", 3}, {"enlife.bmp", 10},
  };
  for (const auto& [file, count] : kTileCounts) {
    for (int tile = 0; tile < count; ++tile) EXPECT_FALSE(TileEmpty(file, tile)) << file << " tile " << tile;
  }
}

TEST_F(GamePictures, TheCharacterSheetHasExactlyTheGlyphsTheCaptionsUse) {
  // Glyph 7 + d is the digit d; the captions spell with 1..6, 17..20 and 23..29.
  std::set<int> used;
  for (int glyph = 1; glyph <= 20; ++glyph) used.insert(glyph);
  for (int glyph = 23; glyph <= 29; ++glyph) used.insert(glyph);
  for (int glyph = 0; glyph < 48; ++glyph) {
    EXPECT_EQ(TileEmpty("char.bmp", glyph), !used.contains(glyph)) << "glyph " << glyph;
  }
  // No two glyphs alike, or a caption would misspell.
  for (const int a : used) {
    for (const int b : used) {
      if (a < b) {
        EXPECT_FALSE(TilesEqual("char.bmp", a, b)) << "glyphs " << a << " and " << b;
      }
    }
  }
}

TEST_F(GamePictures, AnimationFramesAndVariantsDiffer) {
  struct Different {
    const char* file;
    std::vector<int> tiles;
  };
  const Different kSets[] = {
      {"angel.bmp", {0, 3, 4}},      // flying, falling, charging
      {"enemy.bmp", {0, 1, 2}},      // the wing beat
      {"coin.bmp", {0, 1, 2}},       // the spin
      {"coin.bmp", {0, 3, 6}},       // gold, silver, copper
      {"score.bmp", {0, 1, 2}},      // 100, 50, 10
      {"enlife.bmp", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const Different& set : kSets) {
    for (const int a : set.tiles) {
      for (const int b : set.tiles) {
        if (a < b) {
          EXPECT_FALSE(TilesEqual(set.file, a, b)) << set.file << " tiles " << a << " and " << b;
        }
      }
    }
  }
}

TEST_F(GamePictures, TheAngelIsMostlyNearWhiteSoTheChargeFlashShows) {
  // The flash multiplies by pure green, blue or red: only light areas take it.
  const Image& angel = Picture("angel.bmp");
  for (const int n : {0, 4}) {
    const Tile tile = TileOf("angel.bmp", n);
    int drawn = 0, light = 0;
    for (int y = tile.y; y < tile.y + tile.height; ++y) {
      for (int x = tile.x; x < tile.x + tile.width; ++x) {
        const Rgb pixel = angel.At(x, y);
        if (pixel == assetgen::kTransparent) continue;
        ++drawn;
        if (std::min({pixel.red, pixel.green, pixel.blue}) >= 180) ++light;
      }
    }
    EXPECT_GE(light * 3, drawn) << "tile " << n << ": " << light << " light of " << drawn;
  }
}

TEST_F(GamePictures, CloudTilesJoinTheirOwnEdges) {
  // Ten copies 72 pixels apart make a row: the last column meets the first.
  for (const char* file : {"cloud.bmp", "cloud2.bmp", "cloud3.bmp"}) {
    const Image& clouds = Picture(file);
    for (int y = 0; y < clouds.height; ++y) {
      const bool left = clouds.At(0, y) == assetgen::kTransparent;
      const bool right = clouds.At(clouds.width - 1, y) == assetgen::kTransparent;
      EXPECT_EQ(left, right) << file << " row " << y << " has a cloud edge at the seam";
    }
  }
}

TEST_F(GamePictures, TheContactSheetShowsEveryPictureFourTimesAsLarge) {
  testsupport::TempDir dir;
  std::string error;
  ASSERT_TRUE(assetgen::WriteContactSheet(kSource / "assets", dir.File("sheet.bmp"), error)) << error;
  Image sheet;
  std::string why;
  ASSERT_TRUE(picturecheck::ParseBmp(testsupport::Slurp(dir.File("sheet.bmp")), sheet, why)) << why;
  for (const Expected& expected : kPictures) {
    EXPECT_GE(sheet.width, 4 * Picture(expected.file).width) << expected.file;
    EXPECT_GE(sheet.height, 4 * Picture(expected.file).height) << expected.file;
  }
}

// ---- the writer, over a folder of its own ---------------------------------------

class PictureWriter : public ::testing::Test {
 protected:
  testsupport::TempDir assets_;
  testsupport::TempDir data_;

  void Source(const std::string& name, const std::string& text) {
    fs::create_directories(assets_.path() / "pictures");
    std::ofstream(assets_.path() / "pictures" / name) << text;
  }
};

TEST_F(PictureWriter, WritesOneBmpPerSourceAndNothingElse) {
  Source("one.pic", "size 3 1\ncolour a 1 2 3\npixels 0 0\na.a\n");
  Source("two.pic", "size 2 2\ncolour a 1 2 3\ntext 0 0 dot \"o\" ink a\n");
  Source("dot.font", "height 1\nglyph o\n#\n");
  Source("README.md", "notes\n");
  std::string error;
  ASSERT_TRUE(assetgen::WritePictures(assets_.path(), data_.path(), error)) << error;

  std::set<std::string> written;
  for (const auto& entry : fs::directory_iterator(data_.path())) written.insert(entry.path().filename());
  EXPECT_EQ(written, (std::set<std::string>{"one.bmp", "two.bmp"}));
  Image one;
  std::string why;
  ASSERT_TRUE(picturecheck::ParseBmp(testsupport::Slurp(data_.File("one.bmp")), one, why)) << why;
  EXPECT_EQ(one.width, 3);
  EXPECT_EQ(one.At(0, 0), (Rgb{1, 2, 3}));
  EXPECT_EQ(one.At(1, 0), assetgen::kTransparent);
}

TEST_F(PictureWriter, ABadSourceStopsItWithTheSourcesName) {
  Source("good.pic", "size 1 1\n");
  Source("worse.pic", "size 1 1\ncolour a 1 2 3\npixels 0 0\naa\n");
  std::string error;
  EXPECT_FALSE(assetgen::WritePictures(assets_.path(), data_.path(), error));
  EXPECT_NE(error.find("worse.pic:4: "), std::string::npos) << error;
  EXPECT_FALSE(assetgen::WriteContactSheet(assets_.path(), data_.File("sheet.bmp"), error));
  EXPECT_NE(error.find("worse.pic:4: "), std::string::npos) << error;
}

TEST_F(PictureWriter, AMissingFolderIsAnError) {
  std::string error;
  EXPECT_FALSE(assetgen::WritePictures(assets_.path(), data_.path(), error));
  EXPECT_NE(error.find("pictures"), std::string::npos) << error;
}

TEST(PictureBmp, RowsAreStoredBottomUpAndPaddedToFourBytes) {
  // Three pixels make nine bytes a row, padded to twelve.
  Image image(3, 2);
  image.At(0, 0) = {1, 2, 3};
  image.At(2, 1) = {4, 5, 6};
  const assetgen::Bytes bytes = assetgen::EncodeBmp(image);
  ASSERT_EQ(bytes.size(), 54u + 2 * 12);
  // The first row stored is the bottom one, each pixel blue, green, red.
  EXPECT_EQ(std::vector<int>(bytes.begin() + 54, bytes.begin() + 66),
            (std::vector<int>{0, 0, 0, 0, 0, 0, 6, 5, 4, 0, 0, 0}));
  EXPECT_EQ(std::vector<int>(bytes.begin() + 66, bytes.end()),
            (std::vector<int>{3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  Image back;
  std::string why;
  ASSERT_TRUE(picturecheck::ParseBmp(std::string(bytes.begin(), bytes.end()), back, why)) << why;
  EXPECT_EQ(back.pixels, image.pixels);
}

}  // namespace
