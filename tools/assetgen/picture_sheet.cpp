// The contact sheet: every picture four times as large, over each of the
// three skies and over black, so a reviewer sees at a glance whether the art
// reads everywhere the game shows it. Tiles of a sheet stand apart by a thin
// grey gap, so a grid that is off by a pixel shows.
#include <algorithm>
#include <array>

#include "assetgen/assetgen.h"
#include "assetgen/picture_bmp.h"
#include "assetgen/picture_folder.h"

namespace assetgen {
namespace {

constexpr int kScale = 4;
constexpr int kTileGap = 4;     // grey between the tiles of one sheet
constexpr int kMargin = 8;      // sky around a picture
constexpr int kPanelGap = 4;    // grey between the four copies of one picture
constexpr int kBlockGap = 24;   // grey between pictures
constexpr int kSheetWidth = 2600;
constexpr Rgb kGrey{96, 96, 96};

// The day, evening and night skies, and the black of the title screen's first frame.
constexpr std::array<Rgb, 4> kBackgrounds = {
    Rgb{128, 128, 255}, Rgb{255, 160, 0}, Rgb{0, 24, 96}, Rgb{0, 0, 0}};

struct Size {
  int width, height;
};

Size PanelSize(const Picture& picture) {
  return {picture.image.width * kScale + (picture.columns - 1) * kTileGap + 2 * kMargin,
          picture.image.height * kScale + (picture.rows - 1) * kTileGap + 2 * kMargin};
}

// Narrow pictures show their four copies in a row, wide ones in a square.
int BlockColumns(const Picture& picture) {
  const int row = 4 * PanelSize(picture).width + 3 * kPanelGap;
  return row <= kSheetWidth / 2 ? 4 : 2;
}

Size BlockSize(const Picture& picture) {
  const Size panel = PanelSize(picture);
  const int columns = BlockColumns(picture);
  const int rows = 4 / columns;
  return {columns * panel.width + (columns - 1) * kPanelGap, rows * panel.height + (rows - 1) * kPanelGap};
}

void DrawPanel(Image& sheet, const Picture& picture, int left, int top, Rgb sky) {
  const Size panel = PanelSize(picture);
  for (int y = 0; y < panel.height; ++y) {
    for (int x = 0; x < panel.width; ++x) sheet.At(left + x, top + y) = sky;
  }
  const Image& image = picture.image;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const int px = left + kMargin + x * kScale + x / picture.TileWidth() * kTileGap;
      const int py = top + kMargin + y * kScale + y / picture.TileHeight() * kTileGap;
      const Rgb colour = image.At(x, y) == kTransparent ? sky : image.At(x, y);
      for (int dy = 0; dy < kScale; ++dy) {
        for (int dx = 0; dx < kScale; ++dx) sheet.At(px + dx, py + dy) = colour;
      }
    }
  }
  // The gaps between tiles stay grey, over the sky.
  for (int column = 1; column < picture.columns; ++column) {
    const int gapX = left + kMargin + column * picture.TileWidth() * kScale + (column - 1) * kTileGap;
    for (int y = kMargin; y < panel.height - kMargin; ++y) {
      for (int dx = 0; dx < kTileGap; ++dx) sheet.At(gapX + dx, top + y) = kGrey;
    }
  }
  for (int row = 1; row < picture.rows; ++row) {
    const int gapY = top + kMargin + row * picture.TileHeight() * kScale + (row - 1) * kTileGap;
    for (int x = kMargin; x < panel.width - kMargin; ++x) {
      for (int dy = 0; dy < kTileGap; ++dy) sheet.At(left + x, gapY + dy) = kGrey;
    }
  }
}

}  // namespace

bool WriteContactSheet(const std::filesystem::path& assets, const std::filesystem::path& file,
                       std::string& error) {
  std::vector<NamedPicture> pictures;
  if (!ReadPictureFolder(assets, pictures, error)) return false;

  // Shelves: blocks left to right in name order, a new shelf when one is full.
  struct Placed {
    const Picture* picture;
    int x, y;
  };
  std::vector<Placed> placed;
  int width = kSheetWidth;
  for (const NamedPicture& named : pictures) width = std::max(width, BlockSize(named.picture).width + 2 * kBlockGap);
  int x = kBlockGap, y = kBlockGap, shelfHeight = 0;
  for (const NamedPicture& named : pictures) {
    const Size block = BlockSize(named.picture);
    if (x + block.width + kBlockGap > width) {
      x = kBlockGap;
      y += shelfHeight + kBlockGap;
      shelfHeight = 0;
    }
    placed.push_back({&named.picture, x, y});
    x += block.width + kBlockGap;
    shelfHeight = std::max(shelfHeight, block.height);
  }

  Image sheet(width, y + shelfHeight + kBlockGap, kGrey);
  for (const Placed& block : placed) {
    const Size panel = PanelSize(*block.picture);
    const int columns = BlockColumns(*block.picture);
    for (int i = 0; i < static_cast<int>(kBackgrounds.size()); ++i) {
      const int left = block.x + i % columns * (panel.width + kPanelGap);
      const int top = block.y + i / columns * (panel.height + kPanelGap);
      DrawPanel(sheet, *block.picture, left, top, kBackgrounds[static_cast<std::size_t>(i)]);
    }
  }
  return WriteBytesFile(file, EncodeBmp(sheet), error);
}

}  // namespace assetgen
