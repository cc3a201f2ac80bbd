#include "enemies/behaviours.h"

#include <cmath>
#include <initializer_list>
#include <limits>

#include "platform/platform.h"
#include "player/projectiles.h"

namespace {

// Most kinds fly in, halt at this age, fire while halted, and fly off to the
// right at the leaving speed.
constexpr int kHaltAge = 50;
constexpr double kLeaveSpeed = 6;
constexpr int kEnemyBulletDamage = 1;

// When a kind fires: at every age that leaves `remainder` by `every`, strictly
// between `after` and `before`, and, for the bursting kinds, only in the first
// half of each 60 frames.
struct FireWhen {
  int every;  // 0: never fires
  int remainder;
  int after;
  int before;
  bool firstHalfOfEachSixty;
};

constexpr int kAlways = std::numeric_limits<int>::max();
constexpr FireWhen kNever = {0, 0, 0, 0, false};
constexpr FireWhen Every(int every, int remainder) { return {every, remainder, -1, kAlways, false}; }
constexpr FireWhen Between(int after, int before, int every, bool firstHalf = false) {
  return {every, 0, after, before, firstHalf};
}

// What a volley's headings are measured from.
enum class Base {
  Fixed,    // 0: the headings are absolute
  Angel,    // the direction to the angel at the moment of firing
  Stored,   // the enemy's aimHeading
  Turning,  // an angle that grows with the age alone
};

// The volley's headings, in creation order: base + multiplier x unit. Units
// are powers of two of pi, or pi/6, so each heading equals the fraction of pi
// it stands for exactly.
struct Volley {
  Base base;
  double unit;
  int count;
  int multipliers[32];
  double speed;
  bool scatter;  // each bullet turned by its own random -16..16 units instead
};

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

struct KindRule {
  bool halts;
  int leaveAge;       // 0: never leaves
  FireWhen fire;
  Volley volley;
  bool aimsAtHalt;    // stores the angel's direction when it halts
  bool reaimsAt59;    // stores it again whenever age mod 60 is 59
};

constexpr double kQuarter = kPi / 4;

// Kinds 1 to 16, in order.
constexpr KindRule kKinds[] = {
    /* 1 */ {false, 0, kNever, kNoVolley, false, false},
    /* 2 */ {true, 210, Every(90, 89), Bullets(Base::Fixed, kQuarter, {4}, 4), false, false},
    /* 3 */ {true, 210, Every(90, 89), Bullets(Base::Angel, 0, {0}, 4), false, false},
    /* 4 */ {true, 210, Every(60, 59), Bullets(Base::Fixed, kQuarter, {4, 5, 3}, 4), false, false},
    /* 5 */ {true, 210, Every(60, 59), Bullets(Base::Angel, kQuarter, {0, 1, -1}, 4), false, false},
    /* 6 */ {false, 0, Every(40, 39), Bullets(Base::Angel, 0, {0}, 4), false, false},
    /* 7 */ {true, 210, Between(50, 200, 5, true), Bullets(Base::Fixed, kQuarter, {4}, 4), false, false},
    /* 8 */ {true, 210, Between(50, 200, 15), Bullets(Base::Stored, kPi / 256, {0}, 4, true), true, false},
    /* 9 */ {true, 210, Between(50, 200, 5, true), Bullets(Base::Stored, 0, {0}, 4), false, true},
    /* 10 */ {true, 210, Every(60, 59), Fan(Base::Angel, kPi / 128, -8, 17, 4), false, false},
    /* 11 */ {true, 210, Between(50, 200, 5), Bullets(Base::Angel, kPi / 6, {-1, 1}, 18), false, false},
    /* 12 */ {true, 210, Every(60, 59), Bullets(Base::Angel, 0, {0}, 10), false, false},
    /* 13 */ {true, 210, Between(50, 200, 5, true), Bullets(Base::Angel, kPi / 6, {-1, 1}, 6), false, false},
    /* 14 */ {false, 0, kNever, kNoVolley, false, false},
    /* 15 */ {true, 410, Between(70, 400, 80), Fan(Base::Angel, kPi / 16, 0, 32, 3), false, false},
    /* 16 */ {true, 410, Between(60, 400, 8), Fan(Base::Turning, kPi / 2, 0, 4, 3), false, false},
};
constexpr int kKindCount = sizeof kKinds / sizeof kKinds[0];

bool FiresAt(const FireWhen& when, int age) {
  if (when.every == 0 || age < 0) return false;
  if (age % when.every != when.remainder) return false;
  if (age <= when.after || age >= when.before) return false;
  return !when.firstHalfOfEachSixty || age % 60 < 30;
}

// From the enemy's centre to the angel's, as the angel stood after the last
// frame's move.
double AimAtAngel(const GameState& state, const Enemy& e) {
  return std::atan2(state.playerY - e.y, state.playerX - e.x);
}

double BaseOf(const Volley& volley, const GameState& state, const Enemy& e) {
  switch (volley.base) {
    case Base::Fixed: return 0;
    case Base::Angel: return AimAtAngel(state, e);
    case Base::Stored: return e.aimHeading;
    case Base::Turning: return (e.age / 8) * 27 * kPi / 512;  // a 27/512 turn per 8 frames
  }
  return 0;
}

void FireVolley(GameState& state, const Enemy& e, const Volley& volley, const AssetTable& assets) {
  const double base = BaseOf(volley, state, e);
  for (int i = 0; i < volley.count; ++i) {
    // The scatter is drawn before the slot is searched, bullet by bullet.
    const int units = volley.scatter ? RandomUpTo(32) - 16 : volley.multipliers[i];
    const double heading = base + units * volley.unit;
    Projectile& slot = state.ProjectilePool[FindFreeProjectile(state.ProjectilePool)];
    InitProjectile(slot, e.x, e.y, heading, volley.speed, EnemyBullet, kEnemyBulletDamage);
  }
  PlayEffect(assets.enemyFireSound);
}

}  // namespace

void UpdateEnemies(GameState& state, const AssetTable& assets) {
  for (Enemy& e : state.EnemyPool) {
    if (e.kind == 0) continue;
    // A kind outside 1..16 (only a hand-made state holds one) just drifts.
    if (e.kind <= kKindCount && e.kind > 0) {
      const KindRule& rule = kKinds[e.kind - 1];
      if (rule.halts && e.age == kHaltAge) {
        e.heading = 0;
        e.speed = 0;
        if (rule.aimsAtHalt) e.aimHeading = AimAtAngel(state, e);
      }
      if (rule.reaimsAt59 && e.age >= 0 && e.age % 60 == 59) e.aimHeading = AimAtAngel(state, e);
      if (FiresAt(rule.fire, e.age)) FireVolley(state, e, rule.volley, assets);
      // The heading is still 0 from the halt: off to the right.
      if (rule.leaveAge != 0 && e.age == rule.leaveAge) e.speed = kLeaveSpeed;
    }
    if (e.age < std::numeric_limits<int>::max()) ++e.age;
    e.x += std::cos(e.heading) * e.speed;
    e.y += std::sin(e.heading) * e.speed;
  }
}
