#include "enemies/kinds.h"

#include <initializer_list>
#include <limits>

namespace {

constexpr int kAlways = std::numeric_limits<int>::max();
constexpr FireWhen kNever = {0, 0, 0, 0, false};
constexpr FireWhen Every(int every, int remainder) { return {every, remainder, -1, kAlways, false}; }
constexpr FireWhen Between(int after, int before, int every, bool firstHalf = false) {
  return {every, 0, after, before, firstHalf};
}

constexpr Volley Bullets(Base base, double unit, std::initializer_list<int> multipliers,
                         double speed, bool scatter = false) {
  Volley v{base, unit, 0, {}, speed, scatter};
  for (int m : multipliers) v.multipliers[v.count++] = m;
  return v;
}
// `count` headings, `first`, first + 1, ... units from the base.
constexpr Volley Fan(Base base, double unit, int first, int count, double speed) {
  Volley v{base, unit, count, {}, speed, false};
  for (int i = 0; i < count; ++i) v.multipliers[i] = first + i;
  return v;
}
constexpr Volley kNoVolley = {Base::Fixed, 0, 0, {}, 0, false};

constexpr double kQuarter = kPi / 4;

// Kinds 1 to 16, in order: name, {halts, leaveAge, fire, volley, aimsAtHalt,
// reaimsAt59}, coins. Kinds 13 and 14 are in no wave.
constexpr EnemyKind kKinds[] = {
    /* 1 */ {"drifter", {false, 0, kNever, kNoVolley, false, false}, 4},
    /* 2 */ {"left shooter", {true, 210, Every(90, 89), Bullets(Base::Fixed, kQuarter, {4}, 4), false, false}, 10},
    /* 3 */ {"sniper", {true, 210, Every(90, 89), Bullets(Base::Angel, 0, {0}, 4), false, false}, 8},
    /* 4 */ {"left triple", {true, 210, Every(60, 59), Bullets(Base::Fixed, kQuarter, {4, 5, 3}, 4), false, false}, 30},
    /* 5 */ {"aimed triple", {true, 210, Every(60, 59), Bullets(Base::Angel, kQuarter, {0, 1, -1}, 4), false, false}, 24},
    /* 6 */ {"flying sniper", {false, 0, Every(40, 39), Bullets(Base::Angel, 0, {0}, 4), false, false}, 20},
    /* 7 */ {"left burst", {true, 210, Between(50, 200, 5, true), Bullets(Base::Fixed, kQuarter, {4}, 4), false, false}, 45},
    /* 8 */ {"scatterer", {true, 210, Between(50, 200, 15), Bullets(Base::Stored, kPi / 256, {0}, 4, true), true, false}, 18},
    /* 9 */ {"tracker", {true, 210, Between(50, 200, 5, true), Bullets(Base::Stored, 0, {0}, 4), false, true}, 15},
    /* 10 */ {"aimed fan", {true, 210, Every(60, 59), Fan(Base::Angel, kPi / 128, -8, 17, 4), false, false}, 60},
    /* 11 */ {"fast pincer", {true, 210, Between(50, 200, 5), Bullets(Base::Angel, kPi / 6, {-1, 1}, 18), false, false}, 40},
    /* 12 */ {"fast sniper", {true, 210, Every(60, 59), Bullets(Base::Angel, 0, {0}, 10), false, false}, 32},
    /* 13 */ {"pincer burst", {true, 210, Between(50, 200, 5, true), Bullets(Base::Angel, kPi / 6, {-1, 1}, 6), false, false}, 18},
    /* 14 */ {"glider", {false, 0, kNever, kNoVolley, false, false}, 80},
    /* 15 */ {"ring", {true, 410, Between(70, 400, 80), Fan(Base::Angel, kPi / 16, 0, 32, 3), false, false}, 70},
    /* 16 */ {"spinner", {true, 410, Between(60, 400, 8), Fan(Base::Turning, kPi / 2, 0, 4, 3), false, false}, 100},
};
static_assert(sizeof kKinds / sizeof kKinds[0] == kLastKind - kFirstKind + 1, "one row per kind");

}  // namespace

const EnemyKind& KindOf(int kind) { return kKinds[kind - kFirstKind]; }
