/*
 * Reads a BMP byte string back into an assetgen::Image, but only if its header fields match the
 * one layout the generator writes. The checks run in a fixed order, and the first one that fails
 * leaves its reason in `why`. A file that passes has its bottom-up, blue-green-red rows unpacked
 * into top-down Rgb pixels. IsEmpty scans a rectangle for kTransparent, and PrintTo lets gtest
 * print Rgb values as decimal triples.
 */
#include "picture_bmp_check.h"

#include <cstdint>

#include "support/files.h"

namespace picturecheck {
namespace {

// Builds the value from the highest byte down, shifting what is there left by eight each time, so
// the bytes 0x36 0x00 give 0x0036 = 54.
std::uint32_t Little(const std::string& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

}  // namespace

bool ParseBmp(const std::string& bytes, assetgen::Image& image, std::string& why) {
  constexpr std::size_t kHeaders = 14 + 40;
  if (bytes.size() < kHeaders || bytes.compare(0, 2, "BM") != 0) {
    why = "no BMP file header";
    return false;
  }
  const auto width = static_cast<std::int32_t>(Little(bytes, 18, 4));
  const auto height = static_cast<std::int32_t>(Little(bytes, 22, 4));
  // Three bytes a pixel, rounded up to a multiple of four: a width of 3 gives 9 bytes, and (9 + 3)
  // / 4 * 4 = 12.
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) / 4 * 4;
  // For a 3 x 2 picture this is 54 + 12 * 2 = 78, so any bytes after the last row fail the size
  // check.
  const std::uint32_t expectedSize = static_cast<std::uint32_t>(kHeaders) + rowBytes * static_cast<std::uint32_t>(height);
  if (Little(bytes, 14, 4) != 40) why = "the info header is not a 40-byte BITMAPINFOHEADER";
  else if (width <= 0 || height <= 0) why = "not bottom-up, or empty";
  else if (Little(bytes, 26, 2) != 1 || Little(bytes, 28, 2) != 24) why = "not one plane of 24 bits";
  else if (Little(bytes, 30, 4) != 0) why = "compressed";
  else if (Little(bytes, 10, 4) != kHeaders) why = "pixels do not follow the headers";
  else if (Little(bytes, 2, 4) != bytes.size()) why = "the file size field is wrong";
  else if (bytes.size() != expectedSize) why = "the pixel rows have the wrong size";
  else if (Little(bytes, 46, 4) != 0) why = "a colour table in a 24-bit file";
  if (!why.empty()) return false;

  image = assetgen::Image(width, height);
  for (int y = 0; y < height; ++y) {
    // Stored rows run from the bottom up, so picture row y is stored row height - 1 - y.
    const std::size_t row = kHeaders + static_cast<std::size_t>(height - 1 - y) * rowBytes;
    for (int x = 0; x < width; ++x) {
      const std::size_t at = row + static_cast<std::size_t>(x) * 3;
      // Each stored pixel is blue, green, red, so the three bytes are read in reverse.
      image.At(x, y) = {static_cast<std::uint8_t>(bytes[at + 2]), static_cast<std::uint8_t>(bytes[at + 1]),
                        static_cast<std::uint8_t>(bytes[at])};
    }
  }
  return true;
}

bool IsEmpty(const assetgen::Image& image, int x, int y, int width, int height) {
  for (int row = y; row < y + height; ++row) {
    for (int column = x; column < x + width; ++column) {
      if (image.At(column, row) != assetgen::kTransparent) return false;
    }
  }
  return true;
}

}  // namespace picturecheck

namespace assetgen {
// gtest finds this through argument-dependent lookup in assetgen, and int{} makes the uint8_t
// channels print as numbers, not characters.
void PrintTo(const Rgb& colour, std::ostream* out) {
  *out << "(" << int{colour.red} << ", " << int{colour.green} << ", " << int{colour.blue} << ")";
}
}  // namespace assetgen
