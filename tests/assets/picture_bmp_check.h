// Reading the generator's BMP files back, strictly: for the tests of the
// picture generator and of the pictures it made.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "assetgen/picture_image.h"

namespace picturecheck {

// False with the reason unless `bytes` is exactly what the game is promised:
// a 24-bit uncompressed BMP with a 40-byte BITMAPINFOHEADER, rows bottom-up
// and padded to four bytes, and nothing after them.
bool ParseBmp(const std::string& bytes, assetgen::Image& image, std::string& why);

// Whether every pixel of the w x h rectangle at (x, y) is pure black, which
// the game does not draw.
bool IsEmpty(const assetgen::Image& image, int x, int y, int width, int height);

}  // namespace picturecheck

namespace assetgen {
// So that failed comparisons print colours rather than bytes.
void PrintTo(const Rgb& colour, std::ostream* out);
}  // namespace assetgen
