// How a Colour value is packed, for the backends only: the game treats a
// Colour as opaque and makes one with MakeColour.
#pragma once

#include "platform/platform.h"

struct ColourParts {
  int red, green, blue;
};

ColourParts SplitColour(Colour colour);
