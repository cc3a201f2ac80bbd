// The one file format the game reads pictures in: an uncompressed 24-bit BMP
// with a BITMAPINFOHEADER, rows stored bottom-up and padded to four bytes.
#pragma once

#include "assetgen/byte_writer.h"
#include "assetgen/picture_image.h"

namespace assetgen {

Bytes EncodeBmp(const Image& image);

}  // namespace assetgen
