/*
 * Decodes screenshots (PPM) and the game's BMPs into top-down Rgb arrays, and measures how well
 * screen regions match colours or sprites. Both readers give an empty Image on any bad header or
 * short data, which callers check with Empty(). ShareOf and SpriteMatch return fractions from 0 to
 * 1. FindSprite runs SpriteMatch at every corner of an area and keeps the best.
 */
#include "e2e/picture.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace e2e {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The next whitespace-separated header number of a PPM, skipping comments.
bool HeaderNumber(const std::string& text, std::size_t& pos, int& value) {
  for (;;) {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    if (pos < text.size() && text[pos] == '#') {
      while (pos < text.size() && text[pos] != '\n') ++pos;
      continue;
    }
    break;
  }
  const std::size_t start = pos;
  value = 0;
  while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) &&
         pos - start < 6) {
    value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  return pos > start;
}

// Assembles `size` bytes from `at`, least significant first, by shifting in from the last byte
// down: bytes 36 01 00 00 give 0x136 = 310.
std::uint32_t Little(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

}  // namespace

Image Image::Cut(int x, int y, int w, int h) const {
  Image part{w, h, {}};
  part.pixels.reserve(static_cast<std::size_t>(w) * h);
  for (int row = 0; row < h; ++row) {
    for (int column = 0; column < w; ++column) part.pixels.push_back(At(x + column, y + row));
  }
  return part;
}

Image Image::Tinted(int r, int g, int b) const {
  Image tinted = *this;
  for (Rgb& p : tinted.pixels) {
    // Integer division truncates: a channel of 200 tinted by 128 becomes 200 * 128 / 255 = 100.
    p = {static_cast<std::uint8_t>(p.r * r / 255), static_cast<std::uint8_t>(p.g * g / 255),
         static_cast<std::uint8_t>(p.b * b / 255)};
  }
  return tinted;
}

Image ReadPpm(const std::string& path) {
  const std::string text = ReadAll(path);
  if (text.rfind("P6", 0) != 0) return {};
  std::size_t pos = 2;
  int width = 0, height = 0, maximum = 0;
  if (!HeaderNumber(text, pos, width) || !HeaderNumber(text, pos, height) ||
      !HeaderNumber(text, pos, maximum) || maximum != 255 || width <= 0 || height <= 0) {
    return {};
  }
  // Exactly one whitespace byte follows the maximum; skipping more could swallow a sample that
  // happens to equal a space.
  ++pos;  // the single whitespace byte before the samples
  const std::size_t count = static_cast<std::size_t>(width) * height;
  // Data too short for width * height three-byte pixels gives an empty image rather than a partial
  // one.
  if (text.size() < pos + 3 * count) return {};
  Image image{width, height, {}};
  image.pixels.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    image.pixels[i] = {static_cast<std::uint8_t>(text[pos + 3 * i]),
                       static_cast<std::uint8_t>(text[pos + 3 * i + 1]),
                       static_cast<std::uint8_t>(text[pos + 3 * i + 2])};
  }
  return image;
}

Image ReadBmp(const std::string& path) {
  const std::string bytes = ReadAll(path);
  // 54 bytes cover the 14-byte file header and the 40-byte info header whose fields are read
  // below.
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return {};
  const std::uint32_t offset = Little(bytes, 10, 4);
  const int width = static_cast<int>(Little(bytes, 18, 4));
  const int rawHeight = static_cast<int>(Little(bytes, 22, 4));
  // Only 24 bits per pixel with compression 0 are accepted.
  if (Little(bytes, 28, 2) != 24 || Little(bytes, 30, 4) != 0 || width <= 0 || rawHeight == 0) {
    return {};
  }
  // A positive height stores the rows bottom-up.
  const bool bottomUp = rawHeight > 0;
  const int height = std::abs(rawHeight);
  // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes, rounded to (15 + 3)
  // / 4 * 4 = 16.
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  if (bytes.size() < offset + stride * height) return {};
  Image image{width, height, {}};
  image.pixels.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const std::size_t row =
        offset + stride * static_cast<std::size_t>(bottomUp ? height - 1 - y : y);
    for (int x = 0; x < width; ++x) {
      const std::size_t at = row + 3 * static_cast<std::size_t>(x);
      // Each stored pixel is blue, green, red, so the bytes are reversed into Rgb order.
      image.pixels[static_cast<std::size_t>(y) * width + x] = {
          static_cast<std::uint8_t>(bytes[at + 2]), static_cast<std::uint8_t>(bytes[at + 1]),
          static_cast<std::uint8_t>(bytes[at])};
    }
  }
  return image;
}

bool Near(const Rgb& a, const Rgb& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

double ShareOf(const Image& screen, const Box& box, const Rgb& colour, int tolerance) {
  int total = 0, matching = 0;
  // The loop bounds clip the box to the screen, so only its visible pixels count.
  for (int y = std::max(box.y, 0); y < std::min(box.y + box.h, screen.height); ++y) {
    for (int x = std::max(box.x, 0); x < std::min(box.x + box.w, screen.width); ++x) {
      ++total;
      if (Near(screen.At(x, y), colour, tolerance)) ++matching;
    }
  }
  return total == 0 ? 0.0 : static_cast<double>(matching) / total;
}

double SpriteMatch(const Image& screen, const Image& sprite, int x, int y, int tolerance) {
  int drawn = 0, matching = 0;
  for (int row = 0; row < sprite.height; ++row) {
    for (int column = 0; column < sprite.width; ++column) {
      const Rgb& p = sprite.At(column, row);
      // Pure black is keyed out, so it is neither counted nor checked.
      if (p == Rgb{}) continue;
      ++drawn;
      const int sx = x + column, sy = y + row;
      if (sx >= 0 && sy >= 0 && sx < screen.width && sy < screen.height &&
          Near(screen.At(sx, sy), p, tolerance)) {
        ++matching;
      }
    }
  }
  return drawn == 0 ? 0.0 : static_cast<double>(matching) / drawn;
}

Found FindSprite(const Image& screen, const Image& sprite, const Box& area, int tolerance) {
  Found best;
  for (int y = area.y; y < area.y + area.h; ++y) {
    for (int x = area.x; x < area.x + area.w; ++x) {
      const double match = SpriteMatch(screen, sprite, x, y, tolerance);
      // A strict comparison keeps the first corner in row order on ties; if nothing matches, the
      // default Found at (0, 0) with match 0 is returned.
      if (match > best.match) best = {x, y, match};
    }
  }
  return best;
}

}  // namespace e2e
