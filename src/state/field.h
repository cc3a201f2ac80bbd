// Where things are: the screen, the bounds beyond which each pool lets its
// things go, and one step along a heading.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "state/maths.h"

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
  const CosSin along = CosSinOf(heading);
  x += along.cos * speed;
  y += along.sin * speed;
}

// StepAlong for a heading whose cosine and sine are already worked out
// (HeadingsAndCosSins): the same two sums.
inline void StepBy(double& x, double& y, double cos, double sin, double speed) {
  x += cos * speed;
  y += sin * speed;
}

// StepAlong for a pool whose movers share a few headings (a fan of arrows, a
// lance beside them, a wave in formation): the cosine and sine of the last few
// headings met are kept and used again, so each comes out bit for bit as
// StepAlong's. Headings are told apart by their bits, so 0 and -0, whose
// sines differ in sign, never share an entry. One per pass over a pool.
class HeadingSteps {
 public:
  void Step(double& x, double& y, double heading, double speed) {
    // The heading's bits (memcpy: the page's compiler has no std::bit_cast).
    std::uint64_t key = 0;
    std::memcpy(&key, &heading, sizeof key);
    int i = 0;
    while (i < filled_ && keys_[i] != key) ++i;
    if (i == filled_) {
      i = next_;
      next_ = (next_ + 1) % kKept;
      if (filled_ < kKept) ++filled_;
      keys_[i] = key;
      const CosSin along = CosSinOf(heading);
      cos_[i] = along.cos;
      sin_[i] = along.sin;
    }
    x += cos_[i] * speed;
    y += sin_[i] * speed;
  }

 private:
  static constexpr int kKept = 8;
  std::uint64_t keys_[kKept];
  double cos_[kKept];
  double sin_[kKept];
  int filled_ = 0;
  int next_ = 0;
};
