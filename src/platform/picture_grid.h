// The checks LoadPictureGrid makes in every backend before it reads a file.
#pragma once

#include "platform/platform.h"

// Sets every handle to one that draws nothing, then says whether the request
// describes a grid at all: positive sizes, and no more tiles than the grid
// holds, which would cut outside the sheet.
inline bool PrepareGridHandles(int tileCount, int columns, int rows, int tileWidth, int tileHeight,
                               PictureHandle* handles) {
  if (handles == nullptr || tileCount <= 0) return false;
  for (int i = 0; i < tileCount; ++i) handles[i] = -1;
  if (columns <= 0 || rows <= 0 || tileWidth <= 0 || tileHeight <= 0) return false;
  return static_cast<long long>(tileCount) <= static_cast<long long>(columns) * rows;
}
