// A picture as the generator holds it: 24-bit colours, row by row from the
// top-left, with the tile grid it is cut into by the game.
#pragma once

#include <cstdint>
#include <vector>

namespace assetgen {

struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Pure black is what the game keys out, so it is also the generator's "nothing".
constexpr Rgb kTransparent{0, 0, 0};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // width * height, top row first

  Image() = default;
  Image(int w, int h, Rgb fill = kTransparent)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}
  Rgb& At(int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
  const Rgb& At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// An image with the grid the game cuts it into; a single picture is a 1 x 1 grid.
struct Picture {
  Image image;
  int columns = 1;
  int rows = 1;
  int TileWidth() const { return image.width / columns; }
  int TileHeight() const { return image.height / rows; }
};

}  // namespace assetgen
