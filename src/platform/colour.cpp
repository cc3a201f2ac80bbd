/*
 * Packs three channels into one Colour as bits 16..23, 8..15 and 0..7, and unpacks them.
 */
#include "platform/colour.h"

#include "platform/platform.h"

namespace {
// Out-of-range channels are clamped, not wrapped: 300 becomes 255, and -5 becomes 0.
int Channel(int value) { return value < 0 ? 0 : value > 255 ? 255 : value; }
}  // namespace

Colour MakeColour(int red, int green, int blue) {
  return (static_cast<Colour>(Channel(red)) << 16) | (static_cast<Colour>(Channel(green)) << 8) |
         static_cast<Colour>(Channel(blue));
}

ColourParts SplitColour(Colour colour) {
  return {static_cast<int>((colour >> 16) & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
          static_cast<int>(colour & 0xFF)};
}
