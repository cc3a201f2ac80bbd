// The one-pixel circle outline that every backend draws the same way.
#pragma once

// The midpoint walk over one octant, from the top towards the diagonal,
// stepping inwards whenever the midpoint falls outside the circle. Calls
// `visit(a, b)` for each point; the caller mirrors it into the eight octants.
// A radius of 0 is a single point and is the caller's to draw.
template <typename Visit>
void WalkCircleOctant(int radius, Visit&& visit) {
  int a = 0;
  int b = radius;
  int decision = 1 - radius;
  while (a <= b) {
    visit(a, b);
    ++a;
    if (decision < 0) {
      decision += 2 * a + 1;
    } else {
      --b;
      decision += 2 * (a - b) + 1;
    }
  }
}
