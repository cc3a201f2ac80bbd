#include "state/maths.h"

#include <cmath>

#include "state/trig.h"

namespace {

Maths inUse = Maths::kGame;

}  // namespace

void UseMaths(Maths maths) { inUse = maths; }

Maths MathsInUse() { return inUse; }

CosSin CosSinOf(double heading) {
  CosSin result;
  if (inUse == Maths::kGame) {
    SinCos(heading, result.sin, result.cos);
  } else {
    // The only calls of the C library's trigonometry the game has left; the
    // page links correctly rounded ones in their place (platform/web/maths.cpp).
    result.cos = std::cos(heading);
    result.sin = std::sin(heading);
  }
  return result;
}

double HeadingTo(double dy, double dx) {
  return inUse == Maths::kGame ? Atan2(dy, dx) : std::atan2(dy, dx);
}

void HeadingsAndCosSins(int count, const double* dy, const double* dx, double* heading,
                        double* cos, double* sin) {
  if (inUse == Maths::kGame) {
    Atan2ThenSinCos(count, dy, dx, heading, sin, cos);
    return;
  }
  for (int i = 0; i < count; ++i) {
    heading[i] = HeadingTo(dy[i], dx[i]);
    const CosSin along = CosSinOf(heading[i]);
    cos[i] = along.cos;
    sin[i] = along.sin;
  }
}
