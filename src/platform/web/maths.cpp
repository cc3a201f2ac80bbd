// sin, cos and atan2 for the browser build, correctly rounded.
//
// The game steers, aims and moves with these three, and a result one unit in
// the last place apart sends a bullet elsewhere a few hundred frames later.
// The desktop takes them from glibc, whose results are the correctly rounded
// ones; the C library Emscripten links is often a unit off. Working in the
// 113-bit long double the build has and rounding once to double gives the
// correctly rounded result too (the error left is far below half a unit), so
// both builds play the same game from the same seed. This replaces the C
// library's own definitions at link time, for the game logic's std::sin and
// the rest alike.
#include <cmath>

extern "C" {

double sin(double x) { return static_cast<double>(sinl(static_cast<long double>(x))); }

double cos(double x) { return static_cast<double>(cosl(static_cast<long double>(x))); }

double atan2(double y, double x) {
  return static_cast<double>(atan2l(static_cast<long double>(y), static_cast<long double>(x)));
}

}  // extern "C"
