// Atan2ThenSinCos, the batch the homing coins use, against the scalar
// Atan2 and SinCos it stands for: the same bits for every input, the rare
// ones the batch hands back to the scalar functions included, wherever in a
// group of lanes they fall. And HeadingsAndCosSins, which the rules call,
// against HeadingTo and CosSinOf under both maths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "state/maths.h"
#include "state/trig.h"
#include "trig/trig_inputs.h"

namespace {

using triginputs::FromBits;

std::uint64_t Bits(double x) {
  std::uint64_t b = 0;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Points {
  std::vector<double> y, x;
  void Add(double py, double px) {
    y.push_back(py);
    x.push_back(px);
  }
};

// The batch over all of `points` at once, then over runs of every length
// from 1 to 9 (so each point meets every lane and the padded last group),
// each result held to the scalar functions'.
void ExpectScalarBits(const Points& points) {
  const int n = static_cast<int>(points.y.size());
  std::vector<double> angle(points.y.size()), s(points.y.size()), c(points.y.size());
  const auto check = [&](int first, int count) {
    Atan2ThenSinCos(count, points.y.data() + first, points.x.data() + first, angle.data() + first,
                    s.data() + first, c.data() + first);
    for (int i = first; i < first + count; ++i) {
      const double y = points.y[static_cast<std::size_t>(i)];
      const double x = points.x[static_cast<std::size_t>(i)];
      const double a = Atan2(y, x);
      double ss = 0, cc = 0;
      SinCos(a, ss, cc);
      ASSERT_EQ(Bits(angle[static_cast<std::size_t>(i)]), Bits(a)) << "Atan2(" << y << ", " << x << ")";
      ASSERT_EQ(Bits(s[static_cast<std::size_t>(i)]), Bits(ss)) << "sine of Atan2(" << y << ", " << x << ")";
      ASSERT_EQ(Bits(c[static_cast<std::size_t>(i)]), Bits(cc)) << "cosine of Atan2(" << y << ", " << x << ")";
    }
  };
  check(0, n);
  int first = 0;
  for (int length = 1; first < n; length = length % 9 + 1) {
    const int count = length < n - first ? length : n - first;
    check(first, count);
    first += count;
  }
}

TEST(TrigBatch, GivesTheScalarFunctionsBitsOverAMillionPointsAndEveryEdge) {
  triginputs::SplitMix64 g(17);
  Points points;
  // The homing coins' own: coordinate differences across the field, with 32
  // bits after the point and in whole and half pixels (on an axis, on a
  // diagonal, near both).
  for (int i = 0; i < 400000; ++i) {
    points.Add(triginputs::CoordinateDifference(g), triginputs::CoordinateDifference(g));
  }
  for (int i = 0; i < 200000; ++i) {
    points.Add(static_cast<double>(g.Below(1601) - 800) / 2,
               static_cast<double>(g.Below(1601) - 800) / 2);
  }
  // Within a few degrees of an axis, where the arc tangent's series takes
  // over from its table, and across the 15.5/512 the two meet at.
  for (int i = 0; i < 200000; ++i) {
    const double b = triginputs::CoordinateDifference(g);
    const double ratio = (i % 2 == 0 ? 0.04 : 0x1p-20) * static_cast<double>(g.Below(1 << 20)) * 0x1p-20;
    const double a = b * ratio * (g.Below(2) == 0 ? 1 : -1);
    if (i % 4 < 2) {
      points.Add(a, b);
    } else {
      points.Add(b, a);
    }
  }
  for (int i = 0; i < 8192; ++i) {
    const double b = 1 + static_cast<double>(g.Below(640));
    const double ratio = 15.5 / 512 + static_cast<double>(g.Below(64) - 32) * 0x1p-52;
    points.Add(b * ratio, i % 2 == 0 ? b : -b);
  }
  // Any doubles at all: every exponent, subnormals and zeros.
  for (int i = 0; i < 200000; ++i) {
    points.Add(triginputs::AnyFinite(g), triginputs::AnyFinite(g));
  }
  // Every pair of the edges, signs and all: zeros, subnormals, infinities,
  // NaN, the ends of the span the common way takes (2^-400 and 2^500) and
  // exponents 60 and 61 apart, where it hands over to the edges.
  const double corners[] = {0.0, FromBits(1), 0x1p-1022, 0x1p-401, 0x1p-400, 0x1.fffffffffffffp-401,
                            0x1p-60, 0x1p-61, 0x1.fffffffffffffp-61, 1e-300, 0x1p-27, 0x1p-26,
                            0.5, 1.0, 1.0 + 0x1p-52, 3.0, 640.0, 0x1p59, 0x1p60, 0x1p61,
                            0x1.fffffffffffffp499, 0x1p500, 1e300,
                            std::numeric_limits<double>::max(), kInf, kNaN};
  for (double y : corners) {
    for (double x : corners) {
      for (double sy : {1.0, -1.0}) {
        for (double sx : {1.0, -1.0}) points.Add(sy * y, sx * x);
      }
    }
  }
  // The headings that land on a reduction's edges: pi/4, pi/2, 3pi/4 and pi
  // come out of points on the diagonals and axes.
  for (int i = 0; i < 4096; ++i) {
    const double d = 1 + static_cast<double>(i);
    points.Add(d, d);
    points.Add(d, -d);
    points.Add(-d, 0.0);
    points.Add(0.0, -d);
    points.Add(-0.0, -d);
  }
  ASSERT_GE(points.y.size(), 1000000u);
  ExpectScalarBits(points);
}

// What the rules call: the batch under the game's maths, the C library's
// one by one under the old runs', each as HeadingTo and CosSinOf give it.
TEST(TrigBatch, HeadingsAndCosSinsAreHeadingToAndCosSinOfUnderEitherMaths) {
  triginputs::SplitMix64 g(23);
  constexpr int kCount = 4099;
  std::vector<double> dy(kCount), dx(kCount), heading(kCount), cos(kCount), sin(kCount);
  for (int i = 0; i < kCount; ++i) {
    dy[static_cast<std::size_t>(i)] = triginputs::CoordinateDifference(g);
    dx[static_cast<std::size_t>(i)] = i % 17 == 0 ? 0.0 : triginputs::CoordinateDifference(g);
  }
  const Maths before = MathsInUse();
  for (Maths maths : {Maths::kGame, Maths::kLibc}) {
    UseMaths(maths);
    HeadingsAndCosSins(kCount, dy.data(), dx.data(), heading.data(), cos.data(), sin.data());
    for (std::size_t i = 0; i < static_cast<std::size_t>(kCount); ++i) {
      const double h = HeadingTo(dy[i], dx[i]);
      const CosSin along = CosSinOf(h);
      ASSERT_EQ(Bits(heading[i]), Bits(h)) << static_cast<int>(maths) << " " << dy[i] << " " << dx[i];
      ASSERT_EQ(Bits(cos[i]), Bits(along.cos)) << static_cast<int>(maths) << " " << h;
      ASSERT_EQ(Bits(sin[i]), Bits(along.sin)) << static_cast<int>(maths) << " " << h;
    }
  }
  UseMaths(before);
}

}  // namespace
