// What the sixteen kinds of enemy do with their lives, seen over whole frames:
// when each one fires and what its volleys look like, the halt and the flight
// off to the right, volleys into a full projectile pool, and two enemies of a
// kind firing together in slot order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "enemies/kinds.h"
#include "game_frames.h"
#include "platform/platform.h"

namespace {

using gametest::Effects;
using gametest::GameFrames;
using gametest::Turned;
using gametest::TurnedPictures;

constexpr double kPi = 3.14159265;
const std::string kFireSound = "./data/puu35.wav";
const std::string kBulletPicture = "./data/bullet.bmp";
// A heading no kind would ever store, to show what a kind left alone.
constexpr double kStaleAim = 7.0;

// Headings are sums of a direction and fractions of pi; the game forms the
// same sums, so only rounding in the last place may differ.
constexpr double kAngleTolerance = 1e-12;
constexpr double kPlaceTolerance = 1e-9;

// What a volley's headings are measured from, in the frame it is fired.
struct Aim {
  double a;     // from the enemy, before its move, to the angel
  double kept;  // the direction the enemy stored (kinds 8 and 9)
  int age;      // the enemy's age in that frame's behaviour pass
  int scatter;  // kind 8's draw, RandomUpTo(32) - 16
};
using Headings = std::vector<double> (*)(const Aim&);

std::vector<double> Fan(double base, int first, int count, double unit) {
  std::vector<double> headings;
  for (int i = first; i < first + count; ++i) headings.push_back(base + i * unit);
  return headings;
}

// Every `step` from `first` to `last`.
std::vector<int> Steps(int first, int last, int step) {
  std::vector<int> ages;
  for (int age = first; age <= last; age += step) ages.push_back(age);
  return ages;
}

const std::vector<int> kBursts = {60,  65,  70,  75,  80,  85,  120, 125,
                                  130, 135, 140, 145, 180, 185, 190, 195};

// Each kind's volleys over its first 450 frames while it stays on the field:
// the ages at which it fires, the bullets' speed and their headings in
// creation order.
struct KindVolleys {
  int kind;
  std::vector<int> ages;
  double speed;
  Headings headings;
};

const KindVolleys kVolleys[] = {
    {1, {}, 0, [](const Aim&) { return std::vector<double>{}; }},
    {2, {89, 179, 269, 359, 449}, 4, [](const Aim&) { return std::vector<double>{kPi}; }},
    {3, {89, 179, 269, 359, 449}, 4, [](const Aim& m) { return std::vector<double>{m.a}; }},
    {4, {59, 119, 179, 239, 299, 359, 419}, 4,
     [](const Aim&) { return std::vector<double>{kPi, 5 * kPi / 4, 3 * kPi / 4}; }},
    {5, {59, 119, 179, 239, 299, 359, 419}, 4,
     [](const Aim& m) { return std::vector<double>{m.a, m.a + kPi / 4, m.a - kPi / 4}; }},
    {6, Steps(39, 449, 40), 4, [](const Aim& m) { return std::vector<double>{m.a}; }},
    {7, kBursts, 4, [](const Aim&) { return std::vector<double>{kPi}; }},
    {8, Steps(60, 195, 15), 4,
     [](const Aim& m) { return std::vector<double>{m.kept + m.scatter * kPi / 256}; }},
    {9, kBursts, 4, [](const Aim& m) { return std::vector<double>{m.kept}; }},
    {10, {59, 119, 179, 239, 299, 359, 419}, 4,
     [](const Aim& m) { return Fan(m.a, -8, 17, kPi / 128); }},
    {11, Steps(55, 195, 5), 18,
     [](const Aim& m) { return std::vector<double>{m.a - kPi / 6, m.a + kPi / 6}; }},
    {12, {59, 119, 179, 239, 299, 359, 419}, 10,
     [](const Aim& m) { return std::vector<double>{m.a}; }},
    {13, kBursts, 6,
     [](const Aim& m) { return std::vector<double>{m.a - kPi / 6, m.a + kPi / 6}; }},
    {14, {}, 0, [](const Aim&) { return std::vector<double>{}; }},
    {15, {80, 160, 240, 320}, 3, [](const Aim& m) { return Fan(m.a, 0, 32, kPi / 16); }},
    // The cross turns with the age alone, 27/512 of pi every 8 frames.
    {16, Steps(64, 392, 8), 3,
     [](const Aim& m) { return Fan((m.age / 8) * 27 * kPi / 512, 0, 4, kPi / 2); }},
};

static_assert(std::size(kVolleys) == kKindCount, "volleys for every kind");

const KindVolleys& VolleysOf(int kind) { return kVolleys[kind - 1]; }

// A bullet found in the pool after a frame, with its slot.
struct Found {
  int slot;
  Projectile p;
};

// The volley `found` against what it should be: enemy bullets of damage 1 at
// `speed` along `headings`, made at (fromX, fromY) and moved once since.
::testing::AssertionResult IsVolley(const std::vector<Found>& found,
                                    const std::vector<double>& headings, double speed,
                                    double fromX, double fromY) {
  if (found.size() != headings.size()) {
    return ::testing::AssertionFailure()
           << found.size() << " bullets, expected " << headings.size();
  }
  for (std::size_t i = 0; i < found.size(); ++i) {
    const Projectile& p = found[i].p;
    std::ostringstream what;
    what.precision(17);
    what << "bullet " << i << " (slot " << found[i].slot << "): ";
    if (p.kind != ProjectileKind::kEnemyBullet || p.damage != 1) {
      return ::testing::AssertionFailure() << what.str() << "kind " << static_cast<int>(p.kind) << ", damage "
                                           << p.damage;
    }
    if (std::fabs(p.heading - headings[i]) > kAngleTolerance) {
      return ::testing::AssertionFailure()
             << what.str() << "heading " << p.heading << ", expected " << headings[i];
    }
    if (p.speed != speed) {
      return ::testing::AssertionFailure() << what.str() << "speed " << p.speed;
    }
    const double x = fromX + std::cos(p.heading) * speed;
    const double y = fromY + std::sin(p.heading) * speed;
    if (std::fabs(p.x - x) > kPlaceTolerance || std::fabs(p.y - y) > kPlaceTolerance) {
      return ::testing::AssertionFailure() << what.str() << "at (" << p.x << ", " << p.y
                                           << "), expected one step from (" << fromX << ", "
                                           << fromY << ") to (" << x << ", " << y << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

int FireSounds(const std::vector<headless::Call>& calls) {
  const auto effects = Effects(calls);
  return static_cast<int>(std::count(effects.begin(), effects.end(), kFireSound));
}

class EnemyBehaviour : public GameFrames {
 protected:
  // One frame of play with no key held. The wave clock is held back, so no
  // new wave joins the field however long a test runs.
  std::vector<headless::Call> Step() {
    state.progressTimer = 1;
    return Frame(0);
  }

  // The live projectiles in slot order; the pool is emptied afterwards, so
  // no bullet ever reaches the angel and the next frame shows only its own.
  std::vector<Found> TakeBullets() {
    std::vector<Found> found;
    for (int slot = 0; slot < kProjectileSlots; ++slot) {
      Projectile& p = state.ProjectilePool[slot];
      if (p.kind != ProjectileKind::kFree) found.push_back({slot, p});
      p = Projectile{};
    }
    return found;
  }
};

TEST_F(EnemyBehaviour, EveryKindFiresItsVolleysOnItsTimetable) {
  constexpr double kFromX = 100.75;
  constexpr double kFromY = 240.5;
  constexpr int kLifeFrames = 450;
  Playing(500, 240);
  for (const KindVolleys& row : kVolleys) {
    SCOPED_TRACE("kind " + std::to_string(row.kind));
    Enemy& e = state.EnemyPool[1];
    e = Enemy{kFromX, kFromY, 2.0, 2.5, kStaleAim, 50, row.kind, 0};
    double kept = kStaleAim;
    std::vector<int> volleys;
    std::vector<int> sounds;
    int reported = 0;
    for (int age = 0; age < kLifeFrames; ++age) {
      ASSERT_EQ(e.kind, row.kind);
      ASSERT_EQ(e.age, age) << "0 in its first frame, one more in each after";
      // The enemy is put back at one place before each frame, so the
      // timetable does not hang on where a leaving enemy meets the edge; it
      // still moves inside the frame, after its rule.
      e.x = kFromX;
      e.y = kFromY;
      // The angel wanders, so every aim is told apart from the last one.
      state.playerX = 420 + (age * 37) % 200;
      state.playerY = 40 + (age * 53) % 400;
      const double a = std::atan2(state.playerY - kFromY, state.playerX - kFromX);
      if ((row.kind == 8 && age == 50) || (row.kind == 9 && age % 60 == 59)) kept = a;
      // Kind 8's scatter comes from the generator; the same seed again gives
      // the number it drew.
      const auto seed = static_cast<std::uint32_t>(9000 + age);
      SeedRandom(seed);
      const auto calls = Step();
      SeedRandom(seed);
      const int scatter = RandomUpTo(32) - 16;

      const std::vector<Found> bullets = TakeBullets();
      if (!bullets.empty()) volleys.push_back(age);
      for (int i = FireSounds(calls); i > 0; --i) sounds.push_back(age);
      if (e.aimHeading != kept && reported++ < 3) {
        ADD_FAILURE() << "age " << age << ": aimHeading " << e.aimHeading << ", expected "
                      << kept;
      }
      if (bullets.empty() ||
          std::find(row.ages.begin(), row.ages.end(), age) == row.ages.end()) {
        continue;
      }
      const auto volley = IsVolley(bullets, row.headings({a, kept, age, scatter}), row.speed,
                                   kFromX, kFromY);
      if (!volley && reported++ < 3) ADD_FAILURE() << "age " << age << ": " << volley.message();
      // Drawn where they were made, before their first move.
      for (const Turned& t : TurnedPictures(calls)) {
        if (t.file != kBulletPicture) continue;
        if ((t.x != 100 || t.y != 240) && reported++ < 3) {
          ADD_FAILURE() << "age " << age << ": a bullet drawn at " << t;
        }
      }
    }
    EXPECT_EQ(volleys, row.ages) << "ages of the frames that made bullets";
    EXPECT_EQ(sounds, row.ages) << "one fire sound per volley";
  }
}

// Where an enemy is and how it moves after each frame of its life: along its
// spawn heading until it halts, standing until it leaves, then off to the
// right at 6 pixels a frame.
TEST_F(EnemyBehaviour, HaltsAtFiftyAndLeavesToTheRight) {
  const struct {
    int kind;
    bool halts;
    int leaveAge;  // 0: never
  } flights[] = {
      {1, false, 0},   {2, true, 210},  {3, true, 210},   {4, true, 210},
      {5, true, 210},  {6, false, 0},   {7, true, 210},   {8, true, 210},
      {9, true, 210},  {10, true, 210}, {11, true, 210},  {12, true, 210},
      {13, true, 210}, {14, false, 0},  {15, true, 410},  {16, true, 410},
  };
  static_assert(std::size(flights) == kKindCount, "a flight for every kind");
  constexpr double kX0 = 400.25;
  constexpr double kY0 = 100.5;
  constexpr double kHeading = 2.5;  // down and to the left
  constexpr double kSpeed = 2;
  Playing(600, 450);
  for (const auto& f : flights) {
    SCOPED_TRACE("kind " + std::to_string(f.kind));
    Enemy& e = state.EnemyPool[1];
    e = Enemy{kX0, kY0, kHeading, kSpeed, kStaleAim, 50, f.kind, 0};
    // Far enough to see the leave begin, not so far that the field's edge
    // takes the enemy away.
    const int lastAge = f.leaveAge != 0 ? f.leaveAge + 30 : 300;
    for (int age = 0; age <= lastAge; ++age) {
      Step();
      TakeBullets();
      const bool halted = f.halts && age >= 50;
      const bool leaving = f.leaveAge != 0 && age >= f.leaveAge;
      // The rule comes first and the step after it: the frame at 50 no
      // longer moves, the frame at the leave age already does.
      const int flown = halted ? 50 : age + 1;
      const int left = leaving ? age - f.leaveAge + 1 : 0;
      const double x = kX0 + flown * std::cos(kHeading) * kSpeed + left * 6.0;
      const double y = kY0 + flown * std::sin(kHeading) * kSpeed;
      const double heading = halted ? 0 : kHeading;
      const double speed = leaving ? 6 : halted ? 0 : kSpeed;
      ASSERT_EQ(e.kind, f.kind) << "after age " << age;
      ASSERT_EQ(e.age, age + 1);
      if (e.heading != heading || e.speed != speed || std::fabs(e.x - x) > kPlaceTolerance ||
          std::fabs(e.y - y) > kPlaceTolerance) {
        ADD_FAILURE() << "after the frame at age " << age << ": at (" << e.x << ", " << e.y
                      << ") heading " << e.heading << " speed " << e.speed << "; expected ("
                      << x << ", " << y << ") heading " << heading << " speed " << speed;
        break;
      }
    }
  }
}

TEST_F(EnemyBehaviour, AVolleyIntoAFullPoolOverwritesSlotZeroBulletByBullet) {
  constexpr double kEnemyX = 200.5;
  constexpr double kEnemyY = 300.5;
  const struct {
    const char* what;
    int kind;
    int age;
    std::vector<int> free;
  } cases[] = {
      {"kind 10's fan of 17, three slots free", 10, 59, {100, 200, 300}},
      {"kind 15's ring of 32, no slot free", 15, 80, {}},
      {"kind 2's one bullet, no slot free", 2, 89, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    state.scene = Scene::kTitle;
    Playing(520, 120);
    state.EnemyPool[1] = Enemy{kEnemyX, kEnemyY, 0, 0, kStaleAim, 50, c.kind, c.age};
    // Every slot holds a bullet of its own, standing far from the angel.
    auto filler = [](int slot) {
      return Projectile{620, 10 + slot * 0.5, 1.0, 0, ProjectileKind::kEnemyBullet, 3, 1};
    };
    for (int slot = 0; slot < kProjectileSlots; ++slot) state.ProjectilePool[slot] = filler(slot);
    for (int slot : c.free) state.ProjectilePool[slot] = Projectile{};
    const double a = std::atan2(120 - kEnemyY, 520 - kEnemyX);
    const std::vector<double> headings = VolleysOf(c.kind).headings({a, 0, c.age, 0});

    const auto calls = Step();

    EXPECT_EQ(FireSounds(calls), 1);
    // The free slots take the first bullets in turn; every later one lands
    // in slot 0 over the one before, so the volley's last is left there.
    std::vector<int> landed = c.free;
    std::vector<double> expected(headings.begin(), headings.begin() + std::ssize(c.free));
    landed.insert(landed.begin(), 0);
    expected.insert(expected.begin(), headings.back());
    for (std::size_t i = 0; i < landed.size(); ++i) {
      const Projectile& p = state.ProjectilePool[landed[i]];
      EXPECT_TRUE(IsVolley({{landed[i], p}}, {expected[i]}, VolleysOf(c.kind).speed, kEnemyX,
                           kEnemyY));
    }
    for (int slot = 1; slot < kProjectileSlots; ++slot) {
      if (std::find(landed.begin(), landed.end(), slot) != landed.end()) continue;
      const Projectile& p = state.ProjectilePool[slot];
      const Projectile was = filler(slot);
      ASSERT_TRUE(p.kind == was.kind && p.x == was.x && p.y == was.y &&
                  p.heading == was.heading && p.speed == was.speed)
          << "slot " << slot << " was overwritten";
    }
  }
}

TEST_F(EnemyBehaviour, TwoOfAKindFireInTheSameFramesInSlotOrder) {
  Playing(560, 240);
  Enemy& first = state.EnemyPool[1];
  Enemy& second = state.EnemyPool[2];
  first = Enemy{150.5, 100.5, kPi, 1, kStaleAim, 50, 5, 0};
  second = Enemy{150.5, 380.5, kPi, 1, kStaleAim, 50, 5, 0};
  std::vector<int> volleys;
  for (int age = 0; age < 250; ++age) {
    const double x1 = first.x, y1 = first.y, x2 = second.x, y2 = second.y;
    const auto calls = Step();
    std::vector<Found> bullets = TakeBullets();
    if (bullets.empty()) {
      EXPECT_EQ(FireSounds(calls), 0) << "age " << age;
      continue;
    }
    volleys.push_back(age);
    EXPECT_EQ(FireSounds(calls), 2) << "age " << age;
    ASSERT_EQ(bullets.size(), 6u) << "age " << age;
    const std::vector<Found> ofFirst(bullets.begin(), bullets.begin() + 3);
    const std::vector<Found> ofSecond(bullets.begin() + 3, bullets.end());
    const auto& headings = VolleysOf(5).headings;
    EXPECT_TRUE(IsVolley(ofFirst, headings({std::atan2(240 - y1, 560 - x1), 0, age, 0}), 4, x1,
                         y1))
        << "the slot 1 enemy's volley first, age " << age;
    EXPECT_TRUE(IsVolley(ofSecond, headings({std::atan2(240 - y2, 560 - x2), 0, age, 0}), 4,
                         x2, y2))
        << "then the slot 2 enemy's, age " << age;
  }
  EXPECT_EQ(volleys, (std::vector<int>{59, 119, 179, 239}));
}

}  // namespace
