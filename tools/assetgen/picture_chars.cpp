/*
 * Edits a grid of palette characters in place, by tile geometry, copying and recolouring, and
 * finally maps the grid through its palette into a Picture.
 */
#include "assetgen/picture_chars.h"

namespace assetgen {

Area CharSheet::Tile(int n) const {
  // Integer division means that any width or height beyond a whole number of tiles belongs to no
  // tile. With 64 wide and 2 columns, tile 3 starts at x 32.
  const int tileWidth = width / columns;
  const int tileHeight = height / rows;
  return {n % columns * tileWidth, n / columns * tileHeight, tileWidth, tileHeight};
}

void CopyArea(CharSheet& sheet, const Area& from, int toX, int toY, bool mirror, bool flip, bool over) {
  // Taken whole before writing, so that a copy onto an overlapping place
  // (a tile mirrored onto itself) reads only the old pixels.
  std::vector<char> taken;
  taken.reserve(static_cast<std::size_t>(from.width) * static_cast<std::size_t>(from.height));
  for (int y = 0; y < from.height; ++y) {
    for (int x = 0; x < from.width; ++x) taken.push_back(sheet.At(from.x + x, from.y + y));
  }
  for (int y = 0; y < from.height; ++y) {
    for (int x = 0; x < from.width; ++x) {
      const int sx = mirror ? from.width - 1 - x : x;
      const int sy = flip ? from.height - 1 - y : y;
      const char c = taken[static_cast<std::size_t>(sy * from.width + sx)];
      // With `over`, clear source pixels are skipped, so the destination shows through.
      if (over && c == kClear) continue;
      sheet.Set(toX + x, toY + y, c);
    }
  }
}

void RecolourArea(CharSheet& sheet, const Area& area, std::string_view from, std::string_view to) {
  for (int y = area.y; y < area.y + area.height; ++y) {
    for (int x = area.x; x < area.x + area.width; ++x) {
      // If a character appears twice in `from`, its first position decides the replacement.
      const std::size_t at = from.find(sheet.At(x, y));
      if (at != std::string_view::npos) sheet.Set(x, y, to[at]);
    }
  }
}

Picture ToPicture(const CharSheet& sheet) {
  Picture picture;
  picture.image = Image(sheet.width, sheet.height);
  picture.columns = sheet.columns;
  picture.rows = sheet.rows;
  for (std::size_t i = 0; i < sheet.cells.size(); ++i) {
    // Clear cells are skipped and stay as the new image was made. A character missing from the
    // palette makes at() throw.
    if (sheet.cells[i] != kClear) picture.image.pixels[i] = sheet.palette.at(sheet.cells[i]);
  }
  return picture;
}

}  // namespace assetgen
