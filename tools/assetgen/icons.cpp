#include "assetgen/icons.h"

#include <png.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "assetgen/picture_source.h"

namespace assetgen {
namespace {

namespace fs = std::filesystem;

constexpr int kArtSize = 32;
// The angel as the player first sees it, flying, on the sky of the first stage.
constexpr const char* kArtPicture = "angel.pic";
constexpr int kArtTile = 0;
constexpr Rgb kSky{128, 128, 255};
// In art pixels: round enough to read as an icon, small enough to leave the
// wing tip that reaches into the top-left corner nearly whole.
constexpr double kCornerRadius = 4.0;
// Corner coverage is measured on this many sub-pixels a side, so large sizes
// get a smooth edge while the art itself stays hard-edged.
constexpr int kSubPixels = 4;

bool InsideRoundedSquare(double x, double y) {
  const double r = kCornerRadius;
  const double cx = x < r ? r : (x > kArtSize - r ? kArtSize - r : x);
  const double cy = y < r ? r : (y > kArtSize - r ? kArtSize - r : y);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

struct PngFile {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngFile() {
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    if (file != nullptr) std::fclose(file);
  }
};

bool WritePng(const fs::path& path, int size, const std::vector<IconPixel>& pixels, std::string& error) {
  std::vector<png_byte> rgba(static_cast<std::size_t>(size) * size * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    rgba[4 * i] = pixels[i].colour.red;
    rgba[4 * i + 1] = pixels[i].colour.green;
    rgba[4 * i + 2] = pixels[i].colour.blue;
    rgba[4 * i + 3] = static_cast<png_byte>(pixels[i].alpha);
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(size));
  for (int y = 0; y < size; ++y) rows[static_cast<std::size_t>(y)] = &rgba[static_cast<std::size_t>(y) * size * 4];

  PngFile out;
  out.file = std::fopen(path.c_str(), "wb");
  out.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (out.png != nullptr) out.info = png_create_info_struct(out.png);
  if (out.file == nullptr || out.info == nullptr) {
    error = path.string() + ": cannot be written";
    return false;
  }
  // libpng reports its failures by jumping back here.
  if (setjmp(png_jmpbuf(out.png))) {
    error = path.string() + ": libpng could not write it";
    return false;
  }
  png_init_io(out.png, out.file);
  png_set_compression_level(out.png, 9);
  png_set_IHDR(out.png, out.info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(out.png, out.info);
  png_write_image(out.png, rows.data());
  png_write_end(out.png, nullptr);
  if (std::fflush(out.file) != 0) {
    error = path.string() + ": cannot be written";
    return false;
  }
  return true;
}

std::string Hex(const Rgb& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
  return text;
}

// The art pixel for pixel: runs of one colour along a row as one rectangle,
// inside the rounded square as a clip.
std::string IconSvg(const Image& art) {
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kArtSize << "\" height=\"" << kArtSize
      << "\" viewBox=\"0 0 " << kArtSize << ' ' << kArtSize << "\" shape-rendering=\"crispEdges\">\n"
      << "<clipPath id=\"corners\"><rect width=\"" << kArtSize << "\" height=\"" << kArtSize << "\" rx=\""
      << kCornerRadius << "\"/></clipPath>\n<g clip-path=\"url(#corners)\">\n";
  for (int y = 0; y < art.height; ++y) {
    for (int x = 0; x < art.width;) {
      int end = x + 1;
      while (end < art.width && art.At(end, y) == art.At(x, y)) ++end;
      svg << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << end - x
          << "\" height=\"1\" fill=\"" << Hex(art.At(x, y)) << "\"/>\n";
      x = end;
    }
  }
  svg << "</g>\n</svg>\n";
  return svg.str();
}

}  // namespace

bool ReadIconArt(const fs::path& assets, Image& art, std::string& error) {
  Picture angel;
  if (!ReadPictureSource(assets / "pictures" / kArtPicture, angel, error)) return false;
  if (angel.TileWidth() != kArtSize || angel.TileHeight() != kArtSize) {
    error = std::string(kArtPicture) + ": the icon needs 32 x 32 tiles";
    return false;
  }
  art = Image(kArtSize, kArtSize, kSky);
  const int left = kArtTile % angel.columns * kArtSize;
  const int top = kArtTile / angel.columns * kArtSize;
  for (int y = 0; y < kArtSize; ++y) {
    for (int x = 0; x < kArtSize; ++x) {
      const Rgb pixel = angel.image.At(left + x, top + y);
      if (!(pixel == kTransparent)) art.At(x, y) = pixel;
    }
  }
  return true;
}

std::vector<IconPixel> RenderIcon(const Image& art, int size) {
  std::vector<IconPixel> pixels;
  pixels.reserve(static_cast<std::size_t>(size) * size);
  const double step = static_cast<double>(kArtSize) / size;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int inside = 0;
      for (int sy = 0; sy < kSubPixels; ++sy) {
        for (int sx = 0; sx < kSubPixels; ++sx) {
          inside += InsideRoundedSquare((x + (sx + 0.5) / kSubPixels) * step,
                                        (y + (sy + 0.5) / kSubPixels) * step);
        }
      }
      // Nearest neighbour: every icon pixel is one art pixel, so the art stays
      // as crisp at 256 px as in the game.
      const Rgb colour = art.At(x * kArtSize / size, y * kArtSize / size);
      pixels.push_back({colour, (inside * 255 + kSubPixels * kSubPixels / 2) / (kSubPixels * kSubPixels)});
    }
  }
  return pixels;
}

bool WriteIcons(const fs::path& assets, const fs::path& folder, const std::string& name,
                std::string& error) {
  Image art;
  if (!ReadIconArt(assets, art, error)) return false;
  std::error_code ignored;
  for (const int size : kIconSizes) {
    const fs::path apps = folder / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    fs::create_directories(apps, ignored);
    if (!WritePng(apps / (name + ".png"), size, RenderIcon(art, size), error)) return false;
  }
  const fs::path scalable = folder / "scalable" / "apps";
  fs::create_directories(scalable, ignored);
  std::ofstream svg(scalable / (name + ".svg"), std::ios::binary);
  svg << IconSvg(art);
  if (!svg.flush()) {
    error = (scalable / (name + ".svg")).string() + ": cannot be written";
    return false;
  }
  return true;
}

}  // namespace assetgen
