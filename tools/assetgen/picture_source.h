// Picture sources: one text file NAME.pic in assets/pictures/ per picture
// data/NAME.bmp, a pixel map over a small palette, so that a review can read
// and diff the art. One command a line:
//
//   # comment                   anywhere, also between pixel rows
//   size W H                    first: the picture is W x H pixels
//   grid C R                    the game cuts it into C x R tiles (before
//                               any drawing; default 1 x 1)
//   colour k 16 16 24           palette: one character, red, green, blue
//   tile N                      what follows draws inside tile N (counted row
//                               by row from the top-left; default 0), in its
//                               own coordinates, and may not leave it
//   pixels X Y                  pixel rows follow, the first at (X, Y), up to
//   ..kkk..                     a blank line: '.' is transparent (pure
//   .kwwwk.                     black), '-' leaves the pixel as it was, any
//                               other character is a palette colour
//   fill X Y W H c              a rectangle of one colour (or '.')
//   copy tile N [mirror] [flip] [over]
//                               tile N onto the current tile, mirrored left
//                               to right, flipped upside down; with `over`,
//                               transparent pixels leave what is there
//   copy X Y W H to X2 Y2 [mirror] [flip] [over]
//                               the same for a rectangle of the current tile
//   recolour abc xyz            in the current tile, a becomes x, b y, c z
//   import NAME                 the pixels of NAME.pic, which is the same size
//   import NAME tile N X Y [scale S] [mirror]
//                               one tile of NAME.pic with its top-left at
//                               (X, Y), each pixel S x S, over what is here
//   text X Y FONT "TEXT" ink abc [outline k] [scale S] [gap G]
//                               a line of text in the pixel font FONT.font
//                               (see picture_font.h), its ink starting at
//                               (X, Y); X may be `centre`. The ink colours
//                               run top to bottom in equal bands, the outline
//                               rings the ink on all eight sides, every font
//                               pixel (outline too) is S x S, glyphs stand G
//                               font pixels apart (default 1)
//
// An import draws in this file's colour for each character this file
// defines and in NAME's colour for the rest, so one drawing can serve several
// palettes. Pure black is transparent to the game, so no palette colour may
// be (0, 0, 0); dark outlines use a near-black. Every character must be in
// the palette when it is drawn. Any fault stops with one line
// "FILE:LINE: what is wrong".
#pragma once

#include <filesystem>
#include <string>

#include "assetgen/picture_image.h"

namespace assetgen {

// Fonts and imports are looked up in the folder of `file`.
bool ReadPictureSource(const std::filesystem::path& file, Picture& picture, std::string& error);

}  // namespace assetgen
