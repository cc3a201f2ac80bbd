#include "assetgen/sound_math.h"

#include <cmath>

namespace assetgen::sound {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kLn2 = 0.6931471805599453;
constexpr double kLog2Of10 = 3.321928094887362;
constexpr double kSqrtHalf = 0.7071067811865476;

// sin(r) for r in [0, pi/2] by its Taylor series; the 17th term is below 1e-11.
double SinePolynomial(double r) {
  const double r2 = r * r;
  double term = r;
  double sum = r;
  for (int n = 3; n <= 17; n += 2) {
    term *= -r2 / (n * (n - 1));
    sum += term;
  }
  return sum;
}

}  // namespace

double SineOfTurns(double turns) {
  // floor, ldexp and frexp are exact, so they are as portable as + and *.
  double x = turns - std::floor(turns);
  double sign = 1.0;
  if (x >= 0.5) {
    x -= 0.5;
    sign = -1.0;
  }
  if (x > 0.25) x = 0.5 - x;
  return sign * SinePolynomial(x * kTwoPi);
}

double Exp2(double x) {
  const double whole = std::floor(x);
  const double r = (x - whole) * kLn2;  // e^r with r in [0, ln 2)
  double term = 1.0;
  double sum = 1.0;
  for (int n = 1; n <= 18; ++n) {
    term *= r / n;
    sum += term;
  }
  return std::ldexp(sum, static_cast<int>(whole));
}

double Log2(double x) {
  int exponent = 0;
  double m = std::frexp(x, &exponent);  // x = m * 2^exponent, m in [0.5, 1)
  if (m < kSqrtHalf) {
    m *= 2.0;
    --exponent;
  }
  // ln m = 2 atanh(z) with |z| <= 0.172, so a dozen odd powers are plenty.
  const double z = (m - 1.0) / (m + 1.0);
  const double z2 = z * z;
  double power = z;
  double sum = 0.0;
  for (int n = 1; n <= 25; n += 2) {
    sum += power / n;
    power *= z2;
  }
  return exponent + 2.0 * sum / kLn2;
}

double DecibelsToGain(double decibels) { return Exp2(decibels * kLog2Of10 / 20.0); }

}  // namespace assetgen::sound
