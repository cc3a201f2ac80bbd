#include "assetgen/picture_bmp.h"

namespace assetgen {
namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
// 72 dots per inch, as pixels per metre; the game ignores it, but a fixed
// value keeps the bytes the same on every run.
constexpr std::uint32_t kPixelsPerMetre = 2835;

}  // namespace

Bytes EncodeBmp(const Image& image) {
  const auto width = static_cast<std::uint32_t>(image.width);
  const auto height = static_cast<std::uint32_t>(image.height);
  const std::uint32_t rowBytes = (width * 3 + 3) / 4 * 4;
  const std::uint32_t pixelBytes = rowBytes * height;
  const std::uint32_t offset = kFileHeaderSize + kInfoHeaderSize;

  Bytes out;
  out.reserve(offset + pixelBytes);
  PutText(out, "BM");
  PutU32LE(out, offset + pixelBytes);
  PutU32LE(out, 0);  // two reserved words
  PutU32LE(out, offset);

  PutU32LE(out, kInfoHeaderSize);
  PutU32LE(out, width);
  PutU32LE(out, height);  // positive: bottom-up
  PutU16LE(out, 1);       // planes
  PutU16LE(out, 24);      // bits per pixel
  PutU32LE(out, 0);       // BI_RGB, uncompressed
  PutU32LE(out, pixelBytes);
  PutU32LE(out, kPixelsPerMetre);
  PutU32LE(out, kPixelsPerMetre);
  PutU32LE(out, 0);  // no colour table
  PutU32LE(out, 0);

  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) {
      const Rgb& pixel = image.At(x, y);
      PutU8(out, pixel.blue);
      PutU8(out, pixel.green);
      PutU8(out, pixel.red);
    }
    for (std::uint32_t pad = width * 3; pad < rowBytes; ++pad) PutU8(out, 0);
  }
  return out;
}

}  // namespace assetgen
