// From double positions to the whole pixels that drawing and spawning use.
#pragma once

// Truncates towards zero. Things left moving on a paused or game-over screen
// are never culled, so after hours their positions can pass what an int holds;
// such a thing is far off screen, and it stays as far off rather than making
// the conversion overflow.
inline int ToPixel(double value) {
  constexpr double kFar = 1e9;
  if (value > kFar) return static_cast<int>(kFar);
  if (!(value > -kFar)) return static_cast<int>(-kFar);  // NaN lands here too
  return static_cast<int>(value);
}
