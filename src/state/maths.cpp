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
