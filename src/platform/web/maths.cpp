// sin, cos and atan2 for the browser build, correctly rounded, for the
// replays recorded with the C library's functions.
//
// The game now steers, aims and moves with its own Sin, Cos and Atan2
// (state/trig.h), the same bits everywhere. Runs recorded before played by
// the C library's, and a result one unit in the last place apart sends a
// bullet elsewhere a few hundred frames later, so such a replay only plays
// true with the functions it was recorded with. Those the browser recorded
// were worked out here: in the 113-bit long double the build has, rounded
// once to double, which gives the correctly rounded result (the error left
// is far below half a unit). glibc's are not correctly rounded (about 0.1 %
// of its results in the game's ranges are one unit off the correctly rounded
// value; bench/README.md has the figures), and the C library Emscripten
// links is often a unit off too; so the desktop's old replays and the
// page's old replays may differ, and this file is kept so that the page's
// still play as they were recorded. It replaces the C library's own
// definitions at link time, for std::sin and the rest alike.
#include <cmath>

extern "C" {

double sin(double x) { return static_cast<double>(sinl(static_cast<long double>(x))); }

double cos(double x) { return static_cast<double>(cosl(static_cast<long double>(x))); }

double atan2(double y, double x) {
  return static_cast<double>(atan2l(static_cast<long double>(y), static_cast<long double>(x)));
}

}  // extern "C"
