// Enemies on the field outside their behaviours: culled only beyond the
// field's bounds, drawn with their hit points above them in slot order, and
// frozen wherever play does not run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "game_frames.h"

namespace {

using gametest::Drawn;
using gametest::Effects;
using gametest::GameFrames;
using gametest::Pictures;
using headless::Call;
using headless::Op;

const std::string kEnemySheet = "./data/enemy.bmp";
const std::string kDigitSheet = "./data/enlife.bmp";
const std::string kFireSound = "./data/puu35.wav";

// The body and the hit-point digits of an enemy whose centre truncates to
// (x, y), as the game draws them.
std::vector<Drawn> EnemyPicture(int x, int y, int tile, int tens, int units) {
  std::vector<Drawn> drawn = {{x - 16, y - 16, kEnemySheet, tile}};
  if (tens >= 0) drawn.push_back({x - 4, y - 30, kDigitSheet, tens});
  drawn.push_back({x + 4, y - 30, kDigitSheet, units});
  return drawn;
}

// Both sheets' pictures of a frame, in the order drawn.
std::vector<Drawn> EnemyDrawing(const std::vector<Call>& calls) {
  std::vector<Drawn> drawn;
  for (const Drawn& d : Pictures(calls)) {
    if (d.file == kEnemySheet || d.file == kDigitSheet) drawn.push_back(d);
  }
  return drawn;
}

bool SameEnemy(const Enemy& a, const Enemy& b) {
  return a.x == b.x && a.y == b.y && a.heading == b.heading && a.speed == b.speed &&
         a.aimHeading == b.aimHeading && a.hp == b.hp && a.kind == b.kind && a.age == b.age;
}

std::string Describe(const Enemy& e) {
  std::ostringstream out;
  out << "kind " << e.kind << " age " << e.age << " hp " << e.hp << " at (" << e.x
             << ", " << e.y << ") heading " << e.heading << " speed " << e.speed << " aim "
             << e.aimHeading;
  return out.str();
}

class EnemyField : public GameFrames {
 protected:
  // One frame of play with these keys. The wave clock is held back, so no new
  // wave joins the field.
  std::vector<Call> Step(std::uint32_t padBits = 0) {
    state.progressTimer = 1;
    return Frame(padBits);
  }
};

TEST_F(EnemyField, OnlyEnemiesBeyondTheBoundsAreLetGo) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    const char* what;
    double x, y;
    bool stays;
  } cases[] = {
      {"on the right bound", 880, 240, true},
      {"a hair right of it", std::nextafter(880.0, kInf), 240, false},
      {"on the left bound", -96, 240, true},
      {"a hair left of it", std::nextafter(-96.0, -kInf), 240, false},
      {"on the bottom bound", 320, 576, true},
      {"a hair below it", 320, std::nextafter(576.0, kInf), false},
      {"on the top bound", 320, -96, true},
      {"a hair above it", 320, std::nextafter(-96.0, -kInf), false},
      {"on the bottom right corner", 880, 576, true},
      {"on the top left corner", -96, -96, true},
      {"far off to the left", -500, 240, false},
  };
  Playing(320, 240);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Standing still, so the frame's move leaves it exactly where it is.
    const Enemy placed{c.x, c.y, 0.75, 0, 1.25, 9, 1, 40};
    state.EnemyPool[1] = placed;

    const auto calls = Step();

    Enemy expected = placed;
    expected.age = 41;  // the behaviour pass comes before the culling
    if (!c.stays) expected.kind = 0;
    EXPECT_TRUE(SameEnemy(state.EnemyPool[1], expected)) << Describe(state.EnemyPool[1]);
    // Slot 0's idle enemy is drawn in every case; this one only if it stayed.
    EXPECT_EQ(Pictures(calls, kEnemySheet).size(), c.stays ? 2u : 1u);
    // Let go without a reward: no sound, no coins, no ring.
    EXPECT_EQ(Effects(calls), std::vector<std::string>{});
    for (const Coin& coin : state.CoinPool) ASSERT_EQ(coin.tier, 0);
    for (const Effect& effect : state.EffectPool) ASSERT_EQ(effect.kind, EffectKind::kNone);
  }
}

TEST_F(EnemyField, DrawsEachEnemyWithItsHitPointsInSlotOrder) {
  const struct {
    double x, y;
    int hp;
    int drawnAge;  // the age after this frame's behaviour pass
    std::vector<Drawn> drawn;
  } cases[] = {
      {200.9, 150.2, 7, 1, EnemyPicture(200, 150, 0, -1, 7)},
      // Truncated towards zero, not down.
      {-10.7, 300.5, 12, 10, EnemyPicture(-10, 300, 1, 1, 2)},
      {400.5, -5.5, 99, 29, EnemyPicture(400, -5, 2, 9, 9)},
      {500, 400, 123, 30, EnemyPicture(500, 400, 0, 2, 3)},
      {320.25, 60.75, 10, 59, EnemyPicture(320, 60, 2, 1, 0)},
      {100, 420, 100, 45, EnemyPicture(100, 420, 1, 0, 0)},
      {610.5, 240.5, 1, 20, EnemyPicture(610, 240, 2, -1, 1)},
  };
  Playing(320, 240);
  std::vector<Drawn> expected;
  int slot = 0;
  for (const auto& c : cases) {
    // Kind 1 standing still neither moves nor fires.
    state.EnemyPool[slot++] = Enemy{c.x, c.y, 0, 0, 0, c.hp, 1, c.drawnAge - 1};
    expected.insert(expected.end(), c.drawn.begin(), c.drawn.end());
  }
  state.ProjectilePool[0] = Projectile{600, 50, 0, 0, ProjectileKind::kEnemyBullet, 1, 1};

  const auto calls = Step();

  EXPECT_EQ(EnemyDrawing(calls), expected);
  // Over the angel, under the projectiles.
  int lastAngel = -1, firstEnemy = -1, lastEnemy = -1, firstProjectile = -1;
  for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
    const Call& call = calls[i];
    if (call.op == Op::DrawPicture && call.file == "./data/angel.bmp") lastAngel = i;
    if (call.op == Op::DrawPicture && (call.file == kEnemySheet || call.file == kDigitSheet)) {
      if (firstEnemy < 0) firstEnemy = i;
      lastEnemy = i;
    }
    if (call.op == Op::DrawPictureRotated && firstProjectile < 0) firstProjectile = i;
  }
  ASSERT_GE(lastAngel, 0);
  ASSERT_GE(firstProjectile, 0);
  EXPECT_LT(lastAngel, firstEnemy);
  EXPECT_LT(lastEnemy, firstProjectile);
}

// Paused, on the title after a quit, and on the game-over screen, an enemy
// due to fire in its next frame of play stays as it is: no move, no bullet, not a
// frame older. Paused and after the game it is still drawn; on the title not.
TEST_F(EnemyField, StandsStillWhereverPlayDoesNotRun) {
  // Kind 6 flies on and fires at age 39; after the next frame of play it is 38.
  const Enemy flying{300.5, 200.5, 2.0, 3, 0, 12, 6, 37};
  const auto expectStill = [&](const char* what, std::uint32_t padBits, bool drawn) {
    SCOPED_TRACE(what);
    const Enemy before = state.EnemyPool[1];
    for (int frame = 0; frame < 3; ++frame) {
      const auto calls = Frame(frame == 0 ? padBits : 0);
      EXPECT_TRUE(SameEnemy(state.EnemyPool[1], before)) << Describe(state.EnemyPool[1]);
      EXPECT_EQ(Effects(calls), std::vector<std::string>{});
      for (const Projectile& p : state.ProjectilePool) ASSERT_EQ(p.kind, ProjectileKind::kFree);
      std::vector<Drawn> pictures;
      if (drawn) {
        // The idle enemy in slot 0 first, then this one: age 38 shows the
        // first tile, and 12 hit points two digits.
        pictures = EnemyPicture(870, 570, 0, -1, 1);
        const auto mine = EnemyPicture(static_cast<int>(before.x), static_cast<int>(before.y),
                                       0, 1, 2);
        pictures.insert(pictures.end(), mine.begin(), mine.end());
      }
      EXPECT_EQ(EnemyDrawing(calls), pictures) << "frame " << frame;
    }
  };

  Playing(560, 400);
  state.EnemyPool[1] = flying;
  // The frame in which X is pressed still plays: the enemy moves and is 38.
  Step(kPadX);
  ASSERT_EQ(state.paused, 1);
  ASSERT_EQ(state.EnemyPool[1].age, 38);
  expectStill("paused", 0, true);
  expectStill("on the title after quitting", kPadQ, false);
  ASSERT_EQ(state.scene, Scene::kTitle);
  ASSERT_EQ(state.EnemyPool[1].kind, 6) << "a quit leaves the pools as they were";

  Playing(560, 400);
  state.EnemyPool[1] = flying;
  state.EnemyPool[1].age = 38;
  state.scene = Scene::kGameOver;
  state.lives = -1;
  expectStill("on the game-over screen", 0, true);
  ASSERT_EQ(state.scene, Scene::kGameOver);
}

}  // namespace
