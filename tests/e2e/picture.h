// Pictures the tests look at: screenshots of the X screen (binary PPM, as
// ImageMagick writes them) and the game's own BMP files, and the tolerant
// comparisons that tell what is on the screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // row by row from the top-left corner

  bool Empty() const { return pixels.empty(); }
  const Rgb& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  // The w x h rectangle at (x, y), which must lie inside.
  Image Cut(int x, int y, int w, int h) const;
  // Every pixel's colour multiplied by (r, g, b) / 255, as the game's tint does.
  Image Tinted(int r, int g, int b) const;
};

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
};

// An empty image when the file is missing or not of the expected kind.
Image ReadPpm(const std::string& path);  // P6 with a maximum of 255
Image ReadBmp(const std::string& path);  // 24-bit uncompressed

// Whether each channel differs by at most `tolerance`.
bool Near(const Rgb& a, const Rgb& b, int tolerance);

// The share of the pixels of `box` (clipped to the image) within `tolerance`
// of `colour`; 0 for an empty box.
double ShareOf(const Image& screen, const Box& box, const Rgb& colour, int tolerance);

// The share of the sprite's drawn pixels (all but pure black, which the game
// keys out) that the screen shows, within `tolerance`, with the sprite's
// top-left corner at (x, y). Pixels falling off the screen count as missing.
double SpriteMatch(const Image& screen, const Image& sprite, int x, int y, int tolerance);

struct Found {
  int x = 0, y = 0;
  double match = 0.0;
};

// The top-left corner in `area` (corners tried) where the sprite matches
// best, with how well.
Found FindSprite(const Image& screen, const Image& sprite, const Box& area, int tolerance);

}  // namespace e2e
