// Where things are: the screen, the bounds beyond which each pool lets its
// things go, and one step along a heading.
#pragma once

#include <cmath>

#include "platform/platform.h"

// A rectangle by its edges; a point on an edge is still inside.
struct FieldBounds {
  double left, right, top, bottom;
};

inline bool IsOutside(const FieldBounds& bounds, double x, double y) {
  return x < bounds.left || x > bounds.right || y < bounds.top || y > bounds.bottom;
}

// Every bound runs past the screen so nothing is let go while any of it shows.
// Shots need the least room; coins are drawn further out by their drift.
constexpr FieldBounds kProjectileField = {-32, kScreenWidth + 32, -32, kScreenHeight + 32};
constexpr FieldBounds kCoinField = {-96, kScreenWidth + 96, -96, kScreenHeight + 96};
// Wide enough on the right for the farthest place a wave starts an enemy
// (x 862), so none is lost before it arrives.
constexpr FieldBounds kEnemyField = {-96, 880, -96, kScreenHeight + 96};

// One step of `speed` pixels along `heading` (radians from +x towards +y).
// Every mover in the game steps this way, after the frame is shown.
inline void StepAlong(double& x, double& y, double heading, double speed) {
  x += std::cos(heading) * speed;
  y += std::sin(heading) * speed;
}
