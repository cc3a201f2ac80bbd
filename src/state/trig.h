// The game's own sine, cosine and arctangent.
//
// What callers rely on:
// - The same bits on every machine whose doubles are IEEE-754 binary64 with
//   round-to-nearest and no wider intermediate precision (x86-64 with SSE2,
//   aarch64, WebAssembly), whatever its compiler or C library, provided the
//   build does not fuse a * b + c into one rounding (-ffp-contract=off, no
//   -ffast-math): these are worked out in plain double and integer arithmetic,
//   in a fixed order, with no call into the C library's mathematics.
// - Every finite argument, however large, gives a result within one unit in
//   the last place of the exact value: the correctly rounded double for
//   about 99 % of sines and cosines and 99.98 % of arctangents, the other
//   neighbour otherwise (bench/README.md has the measured figures).
// - The special values of C99's Annex F: Sin(±0) = ±0, Cos(±0) = 1,
//   Sin and Cos of ±inf are NaN; Atan2(±0, +0 or x > 0) = ±0,
//   Atan2(±0, -0 or x < 0) = ±pi, Atan2(y ≠ 0, ±0) = ±pi/2,
//   Atan2(±y finite, +inf) = ±0, Atan2(±y finite, -inf) = ±pi,
//   Atan2(±inf, finite) = ±pi/2, Atan2(±inf, +inf) = ±pi/4,
//   Atan2(±inf, -inf) = ±3pi/4 (each pi a correctly rounded double).
//   Every NaN result, NaN arguments' included, is the one quiet NaN with bits
//   0x7ff8000000000000, so a NaN hashes alike everywhere too.
// - Sin(-x) = -Sin(x) and Cos(-x) = Cos(x), bit for bit.
#pragma once

double Sin(double x);
double Cos(double x);
// Both at once, for the price of one argument reduction: `s` is Sin(x) and
// `c` is Cos(x), bit for bit.
void SinCos(double x, double& s, double& c);
// The angle of the point (x, y) from the +x axis, in [-pi, pi].
double Atan2(double y, double x);

// Atan2 and then SinCos of its result for `count` points, several at a time:
// angle[i] = Atan2(y[i], x[i]) and SinCos(angle[i], s[i], c[i]), bit for bit
// as those give them, for every input. For many headings at once (the
// homing coins): the common cases go through the same kernels four lanes
// abreast, the rare ones through the functions above.
void Atan2ThenSinCos(int count, const double* y, const double* x, double* angle, double* s,
                     double* c);
