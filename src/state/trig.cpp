// Sine, cosine and arctangent in plain double arithmetic, the same bits on
// every IEEE-754 machine (see trig.h).
//
// Sine and cosine: the argument is brought to r in [-pi/4, pi/4] with
// x = k pi/2 + r, r held as an unevaluated sum hi + lo, then the quadrant
// k mod 4 picks sin r or cos r and a sign. Below 2^28 k pi/2 is taken off
// with pi/2 in pieces whose products with k are exact (Cody and Waite),
// each subtraction's error kept (Dekker's and Knuth's two-sums): two 33-bit
// pieces and a rest for k < 2^20 unless r comes out under 2^-30, four
// 24-bit pieces and a rest otherwise, so r is good to 2^-68 of itself even
// where x lies within 2^-60 of a multiple of pi/2. From 2^28 up, x = m 2^e
// with an integer m is multiplied exactly, in 64-bit integers, by the 192
// bits of 2/pi that matter for that e (Payne and Hanek): the integer part
// gives k, the next 128 bits the fraction, which times pi/2 is r. On
// [-pi/4, pi/4] sin and cos are their Taylor series to r^17 and r^18, whose
// remainders are below 2^-63 of the result; cos keeps 1 - r^2/2 exact,
// where most of its rounding would otherwise come from.
//
// Arctangent: with a = min(|x|, |y|), b = max, the angle is an offset (0,
// pi/2 or pi) plus or minus atan(a/b), a/b in [0, 1]. Below 15.5/512 it is
// the Taylor series to t^13 of t = a/b, with t's rounding error kept; above,
// atan(a/b) = atan(c) + atan(u) for the nearest c = i/512 (atan(c) from a
// table as hi + lo) and u = (a - c b)/(b + c a), |u| <= 1/1024, a series to
// u^5. The offset is added in double-double, so the one rounding that
// matters is the last.
//
// No fused multiply-add: exact products come from Dekker's splitting. The
// Taylor coefficients are the exact fractions, rounded by the compiler's
// constant division (which is IEEE division too).
//
// The kernels are templates over a plain double and over Lanes, four doubles
// in the vector extension GCC and Clang share: an operation on Lanes is the
// same IEEE operation on each lane, so the batch (Atan2ThenSinCos) gives the
// scalar functions' bits by construction. What differs between the two is
// only how a choice is made (a branch or a select, Select and friends) and
// where the batch gives a lane back to the scalar functions: every rare path
// (edges, tiny ratios and angles, the long argument reductions).
#include "state/trig.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "state/trig_tables.h"

namespace {

using trig_tables::kPio2Hi;
using trig_tables::kPio2Lo;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

std::uint64_t BitsOf(double x) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

// --- what a kernel needs of its number type -------------------------------

// Four lanes of doubles, and the lanes' bits or masks (all ones for true):
// on plain SSE2 each operation is two instructions on two lanes each, which
// keeps both of the core's floating-point pipes busy.
// They never cross a call the compiler does not see into (every function
// taking them is in this file), so GCC's note that passing them by value
// without AVX differs from AVX's convention says nothing here.
#pragma GCC diagnostic ignored "-Wpsabi"
using Lanes = double __attribute__((vector_size(32)));
using LaneBits = std::int64_t __attribute__((vector_size(32)));
using LaneInts = std::int32_t __attribute__((vector_size(16)));
constexpr int kLanes = 4;

// Everything Lanes pass through is inlined into the batch, which is built
// twice (for plain SSE2 and for AVX2): nothing with Lanes ever crosses a
// call, where the two would pass them differently.
#define TRIG_INLINE inline __attribute__((always_inline))

TRIG_INLINE double Select(bool pick, double a, double b) { return pick ? a : b; }
TRIG_INLINE Lanes Select(const LaneBits& pick, const Lanes& a, const Lanes& b) {
  return reinterpret_cast<Lanes>((pick & reinterpret_cast<LaneBits>(a)) |
                                 (~pick & reinterpret_cast<LaneBits>(b)));
}

TRIG_INLINE double Abs(double x) { return std::fabs(x); }
TRIG_INLINE Lanes Abs(const Lanes& x) {
  return reinterpret_cast<Lanes>(reinterpret_cast<LaneBits>(x) & INT64_MAX);
}

// |magnitude| with the sign bit of `like`.
TRIG_INLINE double CopySign(double magnitude, double like) {
  return std::copysign(magnitude, like);
}
TRIG_INLINE Lanes CopySign(const Lanes& magnitude, const Lanes& like) {
  return reinterpret_cast<Lanes>((reinterpret_cast<LaneBits>(magnitude) & INT64_MAX) |
                                 (reinterpret_cast<LaneBits>(like) & INT64_MIN));
}

// Truncation towards zero, for values well inside an int32.
TRIG_INLINE std::int64_t ToInteger(double x) { return static_cast<std::int64_t>(x); }
TRIG_INLINE LaneInts ToInteger(const Lanes& x) { return __builtin_convertvector(x, LaneInts); }
TRIG_INLINE double ToDouble(std::int64_t i) { return static_cast<double>(i); }
TRIG_INLINE Lanes ToDouble(LaneInts i) { return __builtin_convertvector(i, Lanes); }

// 2^e for e in [-1022, 1023].
double Pow2(int e) {
  const std::uint64_t bits = static_cast<std::uint64_t>(e + 1023) << 52;
  double x = 0;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// a + b = s + err exactly, whatever their sizes (Knuth).
template <typename T>
TRIG_INLINE void TwoSum(const T& a, const T& b, T& s, T& err) {
  s = a + b;
  const double bb = s - a;
  err = (a - (s - bb)) + (b - bb);
}

// The same when |a| >= |b| or a = 0 (Dekker).
template <typename T>
TRIG_INLINE void FastTwoSum(const T& a, const T& b, T& s, T& err) {
  s = a + b;
  err = b - (s - a);
}

// a = hi + lo with hi of 26 bits and lo of 27, for |a| < 2^995.
template <typename T>
TRIG_INLINE void Split(const T& a, T& hi, T& lo) {
  const T t = 134217729.0 * a;  // 2^27 + 1
  hi = t - (t - a);
  lo = a - hi;
}

// a * b = p + err exactly (Dekker), barring overflow and underflow.
template <typename T>
TRIG_INLINE void TwoProd(const T& a, const T& b, T& p, T& err) {
  p = a * b;
  T ah, al, bh, bl;
  Split(a, ah, al);
  Split(b, bh, bl);
  err = (((ah * bh - p) + ah * bl) + al * bh) + al * bl;
}

// --- sine and cosine -------------------------------------------------------

// Taylor's coefficients (-1)^n / (2n+1)! and (-1)^n / (2n)!, rounded to
// nearest by the compiler's exact constant division.
constexpr double kS3 = -1.0 / 6.0;
constexpr double kS5 = 1.0 / 120.0;
constexpr double kS7 = -1.0 / 5040.0;
constexpr double kS9 = 1.0 / 362880.0;
constexpr double kS11 = -1.0 / 39916800.0;
constexpr double kS13 = 1.0 / 6227020800.0;
constexpr double kS15 = -1.0 / 1307674368000.0;
constexpr double kS17 = 1.0 / 355687428096000.0;
constexpr double kC4 = 1.0 / 24.0;
constexpr double kC6 = -1.0 / 720.0;
constexpr double kC8 = 1.0 / 40320.0;
constexpr double kC10 = -1.0 / 3628800.0;
constexpr double kC12 = 1.0 / 479001600.0;
constexpr double kC14 = -1.0 / 87178291200.0;
constexpr double kC16 = 1.0 / 20922789888000.0;
constexpr double kC18 = -1.0 / 6402373705728000.0;

// sin(hi + lo) for |hi| <= pi/4 (a little over is fine), |lo| <= ulp(hi).
template <typename T>
TRIG_INLINE T SinKernel(const T& hi, const T& lo) {
  const T z = hi * hi;
  const T z2 = z * z;
  const T z4 = z2 * z2;
  // sin r = r + r^3 (s3 + r^2 q), q = s5 + s7 r^2 + ... + s17 r^12 by
  // Estrin's scheme: s3 + r^2 q rounds once where the result feels it.
  const T q = ((kS5 + z * kS7) + z2 * (kS9 + z * kS11)) + z4 * ((kS13 + z * kS15) + z2 * kS17);
  const T p = kS3 + z * q;
  // sin(hi + lo) = sin hi + lo cos hi, and cos hi = 1 - z/2 to well below
  // lo's own weight.
  return hi + ((hi * z) * p + (lo - lo * (0.5 * z)));
}

// cos(hi + lo) for |hi| <= pi/4 (a little over is fine), |lo| <= ulp(hi).
template <typename T>
TRIG_INLINE T CosKernel(const T& hi, const T& lo) {
  // z + zl = hi^2 exactly.
  T h, l;
  Split(hi, h, l);
  const T z = hi * hi;
  const T zl = ((h * h - z) + 2.0 * h * l) + l * l;
  const T z2 = z * z;
  const T z4 = z2 * z2;
  const T q = ((kC4 + z * kC6) + z2 * (kC8 + z * kC10)) +
              z4 * ((kC12 + z * kC14) + z2 * (kC16 + z * kC18));
  // 1 - z/2 rounds, but 1 - w and (1 - w) - z/2 are exact, so the rounding
  // is put back with the small terms: z^2 q, -zl/2 and -hi lo (from
  // cos(hi + lo) = cos hi - lo sin hi).
  const T hz = 0.5 * z;
  const T w = 1.0 - hz;
  return w + ((((1.0 - w) - hz) - 0.5 * zl) + (z2 * q - hi * lo));
}

constexpr double kRound = 0x1.8p52;  // adding and taking it rounds to an integer

// For pi/4 < x < 2^28 where the short way below will not do: pi/2 in four
// 24-bit pieces and a 53-bit rest, to 2^-150, for any k below 2^28: each
// k * piece is exact, each difference's error kept, so r is good to about
// 2^-120 even where x lies within 2^-60 of a multiple of pi/2.
void ReduceLong(double x, double k, double& hi, double& lo) {
  using trig_tables::kPio2Pieces;
  const double a = x - k * kPio2Pieces[0];
  double s1, e1, s2, e2, s3, e3;
  TwoSum(a, -(k * kPio2Pieces[1]), s1, e1);
  TwoSum(s1, -(k * kPio2Pieces[2]), s2, e2);
  TwoSum(s2, -(k * kPio2Pieces[3]), s3, e3);
  const double tail = ((e1 + e2) + e3) - k * kPio2Pieces[4];
  FastTwoSum(s3, tail, hi, lo);
}

int LeadingZeros(std::uint64_t v) {
  int n = 0;
  for (int step = 32; step > 0; step /= 2) {
    if ((v >> (64 - step)) == 0) {
      n += step;
      v <<= step;
    }
  }
  return n;
}

// The high and low words of a * b.
void Multiply(std::uint64_t a, std::uint64_t b, std::uint64_t& hi, std::uint64_t& lo) {
  const std::uint64_t a0 = a & 0xffffffffu, a1 = a >> 32;
  const std::uint64_t b0 = b & 0xffffffffu, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const std::uint64_t middle = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
  lo = (middle << 32) | (p00 & 0xffffffffu);
  hi = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
}

// For finite x >= 2^28: k mod 4, and r as hi + lo.
unsigned ReduceHuge(double x, double& hi, double& lo) {
  using trig_tables::kTwoOverPiBits;
  const std::uint64_t bits = BitsOf(x);
  const int e = static_cast<int>(bits >> 52) - 1075;  // x = m 2^e, e >= -24
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  // Bit j of 2/pi (weight 2^-j) times m 2^e weighs m 2^(e-j): those with
  // j <= e - 2 add multiples of 4, which leave the quadrant alone. The 192
  // bits from j = e - 1 on make W, with x 2/pi = m W 2^-190 (mod 4) short by
  // under 2^-137; the table's bit j sits at position j + 63 from its start.
  const int first = e - 1 + 63;
  const int word = first / 64, shift = first % 64;
  std::uint64_t w[3];
  for (int i = 0; i < 3; ++i) {
    w[i] = kTwoOverPiBits[word + i] << shift;
    if (shift != 0) w[i] |= kTwoOverPiBits[word + i + 1] >> (64 - shift);
  }
  // m W, as far as bit 191: bits 190 and 191 are k mod 4, the 190 below
  // them the fraction.
  std::uint64_t h0, l0, h1, l1, h2, l2;
  Multiply(m, w[2], h0, l0);
  Multiply(m, w[1], h1, l1);
  Multiply(m, w[0], h2, l2);
  const std::uint64_t p0 = l0;
  const std::uint64_t p1 = l1 + h0;
  const std::uint64_t p2 = l2 + h1 + (p1 < h0 ? 1 : 0);
  unsigned quadrant = static_cast<unsigned>(p2 >> 62);
  // The fraction's top 128 bits, f = (fh fl) / 2^128; past a half, the
  // nearest k is the next one and f - 1 is taken instead.
  std::uint64_t fh = (p2 << 2) | (p1 >> 62);
  std::uint64_t fl = (p1 << 2) | (p0 >> 62);
  const bool negative = (fh >> 63) != 0;
  if (negative) {
    ++quadrant;
    fh = ~fh + (fl == 0 ? 1 : 0);
    fl = ~fl + 1;
  }
  // Normalised: f = (fh + fl 2^-64) 2^-(64 + zeros), fh's top bit set. f is
  // never below about 2^-62 for a double x, so fh is never zero.
  int zeros = LeadingZeros(fh);
  if (zeros == 64) {
    fh = fl;
    fl = 0;
    zeros = 64 + LeadingZeros(fh);
  }
  const int shift2 = zeros % 64;
  if (shift2 != 0) {
    fh = (fh << shift2) | (fl >> (64 - shift2));
    fl <<= shift2;
  }
  // f = a + b, each exact: the top 53 bits and the next 53.
  const double a = static_cast<double>(fh >> 11) * Pow2(-53 - zeros);
  const double b =
      static_cast<double>(((fh & 0x7ff) << 42) | (fl >> 22)) * Pow2(-106 - zeros);
  // r = f pi/2.
  double p, err;
  TwoProd(a, kPio2Hi, p, err);
  const double rest = err + (a * kPio2Lo + b * kPio2Hi);
  FastTwoSum(p, rest, hi, lo);
  if (negative) {
    hi = -hi;
    lo = -lo;
  }
  return quadrant & 3;
}

// x = k pi/2 + (hi + lo) for finite x > pi/4, |hi + lo| <= pi/4 (a hair
// over when k is one off, which the kernels take); returns k mod 4.
// k = x * 2/pi rounded to an integer, for 0 <= x < 2^28; it may be one off
// when x * 2/pi is within a rounding of a half.
template <typename T>
TRIG_INLINE T QuarterTurns(const T& x) {
  return (x * trig_tables::kTwoOverPi + kRound) - kRound;
}

// The short way, for k < 2^20: pi/2 in two 33-bit pieces and a 53-bit rest,
// to 2^-119. k * piece is exact for k < 2^20, x - k * piece0 too (Sterbenz),
// and while |a| >= |b| so is the next difference's error (Dekker). That
// leaves an error under 2^-98, which is 2^-68 of r unless r < 2^-30; then,
// and when |a| < |b|, hi + lo is not good enough and the answer is false
// (as a mask for Lanes): the long way must do it.
template <typename T>
TRIG_INLINE auto ReduceShort(const T& x, const T& k, T& hi, T& lo) {
  using trig_tables::kPio2Short;
  const T a = x - k * kPio2Short[0];
  const T b = k * kPio2Short[1];
  const T s = a - b;
  const T e = ((a - s) - b) - k * kPio2Short[2];
  hi = s + e;
  lo = (s - hi) + e;
  const auto close = Abs(a) >= b;
  const auto large = Abs(s) > 0x1p-30;
  return close & large;
}

inline unsigned Reduce(double x, double& hi, double& lo) {
  if (x >= 0x1p28) return ReduceHuge(x, hi, lo);
  const double k = QuarterTurns(x);
  const unsigned quadrant = static_cast<unsigned>(ToInteger(k) & 3);
  if (k < 0x1p20 && ReduceShort(x, k, hi, lo)) return quadrant;
  ReduceLong(x, k, hi, lo);
  return quadrant;
}

// The kernel and sign quadrant q asks of the sine: an odd quadrant swaps
// sine and cosine, quadrants 2 and 3 negate. The cosine is the sine a
// quadrant on.
inline double SineInQuadrant(unsigned q, double hi, double lo) {
  const double v = (q & 1) != 0 ? CosKernel(hi, lo) : SinKernel(hi, lo);
  return (q & 2) != 0 ? -v : v;
}

// Below these, sin x rounds to x (x^3/6 is under half an ulp but for powers
// of two, where it is still under one) and cos x to 1.
constexpr double kSinIsX = 0x1p-26;
constexpr double kCosIsOne = 0x1p-27;

// +1 or -1 as the sign bit of `like`: multiplying by it is exact.
template <typename T>
TRIG_INLINE T SignOf(const T& like) {
  return CopySign(T{} + 1.0, like);
}

// SinCos's sine and cosine of x = k pi/2 + (hi + lo): the kernels Sin and
// Cos would pick, each worked out once and picked without branches (the
// quadrant is random in play, and a branch on it would be mispredicted half
// the time). By k mod 4: odd swaps sine and cosine, 2 and 3 negate the
// sine, 1 and 2 the cosine.
template <typename T, typename Mask>
TRIG_INLINE void SinCosPicked(const T& x, const Mask& odd, const Mask& negate_sine,
                              const Mask& negate_cosine, const T& hi, const T& lo, T& s, T& c) {
  const T sk = SinKernel(hi, lo);
  const T ck = CosKernel(hi, lo);
  const T sine = Select(odd, ck, sk);
  const T cosine = Select(odd, sk, ck);
  s = Select(negate_sine, -sine, sine) * SignOf(x);
  c = Select(negate_cosine, -cosine, cosine);
}

}  // namespace

double Sin(double x) {
  const double ax = std::fabs(x);
  if (!(ax < kInfinity)) return kNaN;
  if (ax < kSinIsX) return x;
  double s;
  if (ax <= trig_tables::kPiOver4) {
    s = SinKernel(ax, 0.0);
  } else {
    double hi, lo;
    const unsigned q = Reduce(ax, hi, lo);
    s = SineInQuadrant(q, hi, lo);
  }
  return s * SignOf(x);
}

double Cos(double x) {
  const double ax = std::fabs(x);
  if (!(ax < kInfinity)) return kNaN;
  if (ax < kCosIsOne) return 1.0;
  if (ax <= trig_tables::kPiOver4) return CosKernel(ax, 0.0);
  double hi, lo;
  const unsigned q = Reduce(ax, hi, lo);
  return SineInQuadrant(q + 1, hi, lo);
}

void SinCos(double x, double& s, double& c) {
  const double ax = std::fabs(x);
  if (!(ax < kInfinity)) {
    s = c = kNaN;
    return;
  }
  if (ax <= trig_tables::kPiOver4) {
    // SinCosPicked's quadrant 0, hi = |x|, lo = 0, bar the tiny cases.
    s = ax < kSinIsX ? x : SinKernel(ax, 0.0) * SignOf(x);
    c = ax < kCosIsOne ? 1.0 : CosKernel(ax, 0.0);
    return;
  }
  double hi, lo;
  const unsigned q = Reduce(ax, hi, lo);
  SinCosPicked(x, (q & 1) != 0, (q & 2) != 0, ((q + 1) & 2) != 0, hi, lo, s, c);
}

// --- arctangent ------------------------------------------------------------

namespace {

constexpr double kA3 = -1.0 / 3.0;
constexpr double kA5 = 1.0 / 5.0;
constexpr double kA7 = -1.0 / 7.0;
constexpr double kA9 = 1.0 / 9.0;
constexpr double kA11 = -1.0 / 11.0;
constexpr double kA13 = 1.0 / 13.0;

// i + 1/2 or more for the nearest c = i/512 to q = a / b in [0, 1]: i is
// its truncation.
template <typename T>
TRIG_INLINE T AtanStep(const T& q) {
  return q * trig_tables::kAtanSteps + 0.5;
}

// The table's atan(i/512) as hi + lo, lane by lane.
TRIG_INLINE void AtanOfStep(std::int64_t i, double& hi, double& lo) {
  hi = trig_tables::kAtanTable[i][0];
  lo = trig_tables::kAtanTable[i][1];
}
TRIG_INLINE void AtanOfStep(LaneInts i, Lanes& hi, Lanes& lo) {
  for (int lane = 0; lane < kLanes; ++lane) {
    hi[lane] = trig_tables::kAtanTable[i[lane]][0];
    lo[lane] = trig_tables::kAtanTable[i[lane]][1];
  }
}

// atan(a / b) as hi + lo for i = AtanStep(a / b) >= 16, else as
// AtanOfRatio.
template <typename T, typename Step>
TRIG_INLINE void AtanOfRatioByTable(const T& a, const T& b, Step i, T& hi, T& lo) {
  // atan(a / b) = atan(c) + atan(u), u = (a - c b) / (b + c a), for the
  // nearest c = i/512: |u| <= 1/1024, and atan(u) is at most a thirtieth of
  // the result, so u needs only a few roundings' accuracy: c of 10 bits
  // times a half of b's split is exact and a - c bh is exact (Sterbenz), so
  // the numerator, which cancels, is one rounding from the truth.
  const T c = ToDouble(i) / trig_tables::kAtanSteps;
  T bh, bl;
  Split(b, bh, bl);
  const T numerator = (a - c * bh) - c * bl;
  const T u = numerator / (b + c * a);
  const T z = u * u;
  T atan_c_hi, atan_c_lo;
  AtanOfStep(i, atan_c_hi, atan_c_lo);
  T s, err;
  FastTwoSum(atan_c_hi, u, s, err);
  hi = s;
  lo = err + (atan_c_lo + (u * z) * (kA3 + z * kA5));
}

// atan(a / b) as hi + lo for q = a / b whose AtanStep is under 16: the
// series in t = q + ql.
template <typename T>
TRIG_INLINE void AtanOfRatioBySeries(const T& a, const T& b, const T& q, T& hi, T& lo) {
  // t = q + ql to 2^-100: a - q b is exact (Sterbenz).
  T p, perr;
  TwoProd(q, b, p, perr);
  const T ql = ((a - p) - perr) / b;
  const T z = q * q;
  const T z2 = z * z;
  const T poly = (kA3 + z * kA5) + z2 * ((kA7 + z * kA9) + z2 * (kA11 + z * kA13));
  hi = q;
  lo = ql + (q * z) * poly;
}

// atan(a / b) as hi + lo for 0 < a <= b, b in [2^-400, 2^500) (or scaled
// to [1, 2)) and a / b >= 2^-62.
void AtanOfRatio(double a, double b, double& hi, double& lo) {
  const double q = a / b;
  const std::int64_t i = ToInteger(AtanStep(q));
  if (i < 16) {
    AtanOfRatioBySeries(a, b, q, hi, lo);
    return;
  }
  AtanOfRatioByTable(a, b, i, hi, lo);
}

}  // namespace

namespace {

// offset + sign * atan(a / b), with a = min(|x|, |y|) and b = max, for
// finite nonzero x and y: the offset and sign picked without branches by
// which of |x| and |y| is larger and the sign of x (the quadrants are random
// in play, and a branch on them would be mispredicted half the time).
template <typename T>
struct Octant {
  T a, b;
  T offset_hi, offset_lo, sign;
};

// The offsets and signs by octant: |y| <= x: atan; |y| <= -x: pi - atan;
// |y| > x: pi/2 - atan; |y| > -x: pi/2 + atan.
constexpr double kOctantOffsets[4][2] = {
    {0.0, 0.0},
    {trig_tables::kPiHi, trig_tables::kPiLo},
    {kPio2Hi, kPio2Lo},
    {kPio2Hi, kPio2Lo},
};
constexpr double kOctantSigns[4] = {1.0, -1.0, -1.0, 1.0};

// One lane: looked up in the table.
TRIG_INLINE Octant<double> OctantOf(double ax, double ay, double x) {
  const bool swap = ay > ax;
  const int which = (swap ? 2 : 0) + (std::signbit(x) ? 1 : 0);
  return {swap ? ax : ay, swap ? ay : ax, kOctantOffsets[which][0], kOctantOffsets[which][1],
          kOctantSigns[which]};
}

// Four: the same entries, picked by masks.
TRIG_INLINE Octant<Lanes> OctantOf(const Lanes& ax, const Lanes& ay, const Lanes& x) {
  const LaneBits swap = ay > ax;
  const LaneBits x_negative = reinterpret_cast<LaneBits>(x) < 0;
  const Lanes zero{};
  const Lanes unswapped_hi = Select(x_negative, zero + kOctantOffsets[1][0], zero);
  const Lanes unswapped_lo = Select(x_negative, zero + kOctantOffsets[1][1], zero);
  return {Select(swap, ax, ay),
          Select(swap, ay, ax),
          Select(swap, zero + kOctantOffsets[2][0], unswapped_hi),
          Select(swap, zero + kOctantOffsets[2][1], unswapped_lo),
          Select(swap == x_negative, zero + 1.0, zero - 1.0)};
}

template <typename T>
TRIG_INLINE T Unfold(const Octant<T>& o, const T& r_hi, const T& r_lo) {
  T s, err;
  FastTwoSum(o.offset_hi, r_hi * o.sign, s, err);
  return s + (err + (o.offset_lo + r_lo * o.sign));
}

// Atan2 where the common way will not do: NaNs, zeros, infinities, and a
// or b too large, too small or too far apart for AtanOfRatio as it stands.
double Atan2Edges(double y, double x) {
  using trig_tables::kPiHi;
  if (std::isnan(x) || std::isnan(y)) return kNaN;
  const double ay = std::fabs(y);
  const double ax = std::fabs(x);
  const bool x_negative = std::signbit(x);
  double angle;  // for |y|; y's sign is put on at the end
  if (ay == 0) {
    if (!x_negative) return y;
    angle = kPiHi;
  } else if (ax == 0) {
    angle = kPio2Hi;
  } else if (ax == kInfinity) {
    if (ay == kInfinity) {
      angle = x_negative ? trig_tables::kThreePiOver4 : trig_tables::kPiOver4;
    } else {
      angle = x_negative ? kPiHi : 0.0;
    }
  } else if (ay == kInfinity) {
    angle = kPio2Hi;
  } else {
    const Octant<double> o = OctantOf(ax, ay, x);
    const int a_exponent = static_cast<int>(BitsOf(o.a) >> 52);
    const int b_exponent = static_cast<int>(BitsOf(o.b) >> 52);
    double r_hi, r_lo;
    if (b_exponent - a_exponent > 60) {
      // a / b < 2^-59: atan(a / b) = a / b to 2^-118 of itself.
      r_hi = o.a / o.b;
      r_lo = 0.0;
    } else {
      // b to [1, 2) (subnormals as near as they go), a with it: exact, as
      // a / b >= 2^-62 keeps a normal. In two steps, since 2^-1023 is not.
      const int scale = 1023 - (b_exponent == 0 ? 1 : b_exponent);
      const double first = Pow2(scale / 2), second = Pow2(scale - scale / 2);
      AtanOfRatio((o.a * first) * second, (o.b * first) * second, r_hi, r_lo);
    }
    angle = Unfold(o, r_hi, r_lo);
  }
  return std::copysign(angle, y);
}

// Exponent fields for which AtanOfRatio needs no scaling: nothing it
// multiplies or splits can overflow or lose bits underflowing.
constexpr unsigned kLowestExponent = 1023 - 400;
constexpr unsigned kExponentSpan = 900;

TRIG_INLINE std::int64_t ExponentField(double x) {
  return static_cast<std::int64_t>((BitsOf(x) >> 52) & 0x7ff);
}
TRIG_INLINE LaneBits ExponentField(const Lanes& x) {
  return (reinterpret_cast<LaneBits>(x) >> 52) & 0x7ff;
}

// Whether Atan2(y, x) is one for Atan2Edges (true, or a mask of the lanes
// that are). One test sends NaNs, zeros, infinities, subnormals and the far
// ends of the doubles there: their exponent fields are out of the span.
template <typename T>
TRIG_INLINE auto AtanOnTheEdge(const T& y, const T& x) {
  constexpr std::int64_t kLowest = kLowestExponent;
  constexpr std::int64_t kPastHighest = kLowestExponent + kExponentSpan;
  const auto ex = ExponentField(x);
  const auto ey = ExponentField(y);
  const auto gap = ex - ey;
  return (ex < kLowest) | (ex >= kPastHighest) | (ey < kLowest) | (ey >= kPastHighest) |
         (gap > 60) | (gap < -60);
}

}  // namespace

double Atan2(double y, double x) {
  if (AtanOnTheEdge(y, x) != 0) return Atan2Edges(y, x);
  const Octant<double> o = OctantOf(std::fabs(x), std::fabs(y), x);
  double r_hi, r_lo;
  AtanOfRatio(o.a, o.b, r_hi, r_lo);
  return std::copysign(Unfold(o, r_hi, r_lo), y);
}

// --- the batch -------------------------------------------------------------

namespace {

TRIG_INLINE bool AnyLane(const LaneBits& mask) {
  return ((mask[0] | mask[1]) | (mask[2] | mask[3])) != 0;
}

// Four lanes of Atan2; `fine` marks the lanes whose result is the scalar
// function's (its common way, AtanOfRatio's table or series as the ratio
// asks), the others, the edges, are for the scalar function itself. Ratios
// under 15.5/512 (within two degrees of an axis) are few, so their series is
// worked out only for a group that has one.
TRIG_INLINE void Atan2Lanes(const double* y_in, const double* x_in, Lanes& angle, LaneBits& fine) {
  Lanes y, x;
  std::memcpy(&y, y_in, sizeof y);
  std::memcpy(&x, x_in, sizeof x);
  // Lanes for Atan2Edges get (1, 1) here, harmless to every kernel.
  const LaneBits edge = AtanOnTheEdge(y, x);
  const Lanes one = Lanes{} + 1.0;
  y = Select(edge, one, y);
  x = Select(edge, one, x);
  const Octant<Lanes> o = OctantOf(Abs(x), Abs(y), x);
  const Lanes q = o.a / o.b;
  const Lanes step = AtanStep(q);
  Lanes r_hi, r_lo;
  AtanOfRatioByTable(o.a, o.b, ToInteger(step), r_hi, r_lo);
  const LaneBits series = step < 16.0;
  if (AnyLane(series & ~edge)) {
    Lanes s_hi, s_lo;
    AtanOfRatioBySeries(o.a, o.b, q, s_hi, s_lo);
    r_hi = Select(series, s_hi, r_hi);
    r_lo = Select(series, s_lo, r_lo);
  }
  angle = CopySign(Unfold(o, r_hi, r_lo), y);
  fine = ~edge;
}

// Four lanes of SinCos; `fine` marks the lanes whose results are the scalar
// function's: finite angles within pi/4 (quadrant 0, hi = |x|, lo = 0) or
// reduced the short way with k of 1 or 2 (up to about 5pi/4), away from
// zero. The rest (tiny, larger, not finite) are for the scalar function.
TRIG_INLINE void SinCosLanes(const double* x_in, Lanes& s, Lanes& c, LaneBits& fine) {
  Lanes x;
  std::memcpy(&x, x_in, sizeof x);
  const Lanes ax = Abs(x);
  const LaneBits unreduced = ax <= trig_tables::kPiOver4;
  Lanes k = QuarterTurns(ax);
  Lanes hi, lo;
  const LaneBits reduced = ReduceShort(ax, k, hi, lo) & (k <= 2.0);
  hi = Select(unreduced, ax, hi);
  lo = Select(unreduced, Lanes{}, lo);
  k = Select(unreduced, Lanes{}, k);
  SinCosPicked(x, k == 1.0, k == 2.0, k != 0.0, hi, lo, s, c);
  fine = ~(ax < kSinIsX) & (unreduced | reduced);
}

TRIG_INLINE void Store(const Lanes& v, double* to) { std::memcpy(to, &v, sizeof v); }

TRIG_INLINE bool AllFine(const LaneBits& fine) {
  return (fine[0] & fine[1] & fine[2] & fine[3]) != 0;
}

// The lanes of group `first` (`lanes` of them, the last group padded with
// ones), each of `inputs` of them read from its array.
template <int kInputs>
struct Group {
  double padded[kInputs][kLanes];
  const double* at[kInputs];
  Group(const double* const (&inputs)[kInputs], int first, int lanes) {
    for (int i = 0; i < kInputs; ++i) {
      at[i] = inputs[i] + first;
      if (lanes < kLanes) {
        for (int lane = 0; lane < kLanes; ++lane) {
          padded[i][lane] = lane < lanes ? at[i][lane] : 1.0;
        }
        at[i] = padded[i];
      }
    }
  }
};

// In two passes, every arc tangent and then every sine and cosine: each
// group's work is short enough that the core overlaps several groups, where
// one group's whole chain of dependent steps would leave it waiting.
TRIG_INLINE void Atan2ThenSinCosBody(int count, const double* y, const double* x, double* angle,
                                     double* s, double* c) {
  for (int first = 0; first < count; first += kLanes) {
    const int lanes = count - first < kLanes ? count - first : kLanes;
    const Group<2> in({y, x}, first, lanes);
    Lanes la;
    LaneBits fine;
    Atan2Lanes(in.at[0], in.at[1], la, fine);
    if (lanes == kLanes && AllFine(fine)) {
      Store(la, angle + first);
      continue;
    }
    for (int lane = 0; lane < lanes; ++lane) {
      const int n = first + lane;
      angle[n] = fine[lane] != 0 ? la[lane] : Atan2(y[n], x[n]);
    }
  }
  for (int first = 0; first < count; first += kLanes) {
    const int lanes = count - first < kLanes ? count - first : kLanes;
    const Group<1> in({angle}, first, lanes);
    Lanes ls, lc;
    LaneBits fine;
    SinCosLanes(in.at[0], ls, lc, fine);
    if (lanes == kLanes && AllFine(fine)) {
      Store(ls, s + first);
      Store(lc, c + first);
      continue;
    }
    for (int lane = 0; lane < lanes; ++lane) {
      const int n = first + lane;
      if (fine[lane] != 0) {
        s[n] = ls[lane];
        c[n] = lc[lane];
      } else {
        SinCos(angle[n], s[n], c[n]);
      }
    }
  }
}

void Atan2ThenSinCosPlain(int count, const double* y, const double* x, double* angle, double* s,
                          double* c) {
  Atan2ThenSinCosBody(count, y, x, angle, s, c);
}

#if defined(__x86_64__)
// The same with AVX2's four-lane instructions (and its three-operand forms,
// which save the copies SSE2's two-operand ones need): the same IEEE
// operations, lane for lane, so the same bits. AVX2 alone, never FMA: a
// fused multiply-add would round once where the scalar functions round
// twice.
__attribute__((target("avx2"))) void Atan2ThenSinCosAvx2(int count, const double* y,
                                                         const double* x, double* angle,
                                                         double* s, double* c) {
  Atan2ThenSinCosBody(count, y, x, angle, s, c);
}

const bool kHasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif

}  // namespace

void Atan2ThenSinCos(int count, const double* y, const double* x, double* angle, double* s,
                     double* c) {
#if defined(__x86_64__)
  if (kHasAvx2) {
    Atan2ThenSinCosAvx2(count, y, x, angle, s, c);
    return;
  }
#endif
  Atan2ThenSinCosPlain(count, y, x, angle, s, c);
}
