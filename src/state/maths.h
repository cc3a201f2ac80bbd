// How the rules turn a heading into a step and two points into a heading.
//
// A run is proof of a game only while every machine that re-plays it gets the
// same bits, so the rules take their sines, cosines and arctangents from the
// game's own functions (state/trig.h), which do. The C library's are kept
// for one purpose: re-playing runs recorded with them before the game had its
// own (replay formats 1 and 2), which give their recorded bits only on a
// machine whose library rounds as the recording machine's did.
#pragma once

enum class Maths : int {
  kGame = 0,  // state/trig.h: the same bits everywhere; every game played now
  kLibc = 1,  // the C library's, for runs recorded with them
};

// Process-wide, like the random generator: chosen once per run before
// StartUp (the session does it) and left alone while frames run.
void UseMaths(Maths maths);
Maths MathsInUse();

struct CosSin {
  double cos;
  double sin;
};

// The cosine and sine of `heading` (radians), by the maths in use.
CosSin CosSinOf(double heading);

// The heading from the origin to (dx, dy): atan2(dy, dx), by the maths in use.
double HeadingTo(double dy, double dx);

// For each i < count: heading[i] = HeadingTo(dy[i], dx[i]) and along[i] =
// CosSinOf(heading[i]), bit for bit, worked out several at a time where the
// maths in use allows. For a pool whose movers each head somewhere else.
void HeadingsAndCosSins(int count, const double* dy, const double* dx, double* heading,
                        double* cos, double* sin);
