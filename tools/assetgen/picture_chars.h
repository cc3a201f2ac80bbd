// A picture while its source is read: palette characters rather than colours,
// so that an import can take another source's drawing and give it new
// colours, and a recolour can swap one metal for another.
#pragma once

#include <map>
#include <string_view>
#include <vector>

#include "assetgen/picture_image.h"

namespace assetgen {

constexpr char kClear = '.';  // pure black: transparent to the game
constexpr char kKeep = '-';   // in pixel rows: leave the pixel as it is

struct Area {
  int x = 0, y = 0, width = 0, height = 0;
  // (px, py) relative to the area's own corner.
  bool Holds(int px, int py) const { return px >= 0 && py >= 0 && px < width && py < height; }
};

struct CharSheet {
  int width = 0;
  int height = 0;
  int columns = 1;
  int rows = 1;
  std::vector<char> cells;  // width * height, top row first
  std::map<char, Rgb> palette;

  char At(int x, int y) const { return cells[static_cast<std::size_t>(y * width + x)]; }
  void Set(int x, int y, char c) { cells[static_cast<std::size_t>(y * width + x)] = c; }
  int TileCount() const { return columns * rows; }
  // Tile n in sheet coordinates, numbered row by row.
  Area Tile(int n) const;
};

// Writes `from` (sheet coordinates) with its top-left corner at (toX, toY),
// mirrored left to right and/or flipped upside down; with `over`, clear
// pixels leave what is there. Both areas must lie inside the sheet.
void CopyArea(CharSheet& sheet, const Area& from, int toX, int toY, bool mirror, bool flip, bool over);

// Inside `area`, every from[i] becomes to[i]; both strings equally long.
void RecolourArea(CharSheet& sheet, const Area& area, std::string_view from, std::string_view to);

// The finished picture; every character but kClear must be in the palette.
Picture ToPicture(const CharSheet& sheet);

}  // namespace assetgen
