// The angel's shots against the enemies: where an arrow and a lance touch, what
// takes no part, several touches on one enemy in one frame, a lance wearing an
// enemy down over its life, and defeats while the angel falls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "enemies/damage.h"
#include "game_frames.h"
#include "platform/platform.h"

namespace {

using gametest::Effects;
using gametest::GameFrames;

const std::string kHitSound = "./data/puu64.wav";
const std::string kCoinSound = "./data/coin03.wav";

// A kind-1 enemy never fires, halts or leaves; at speed 0 it stays put.
Enemy Sitting(double x, double y, int hp, int kind = 1) {
  return Enemy{x, y, 0, 0, 0, hp, kind, 1000};
}

// A shot that stands still, so its place in the frame's hit pass is exactly
// where the test put it.
Projectile Standing(ProjectileKind kind, double x, double y, int damage) {
  return Projectile{x, y, 0, 0, kind, 1, damage};
}

int CountOf(const std::vector<std::string>& files, const std::string& file) {
  return static_cast<int>(std::count(files.begin(), files.end(), file));
}

class EnemyDamage : public GameFrames {
 protected:
  // A game under way, the angel at (x, y), the idle enemy of slot 0 holding
  // the field so no wave comes, and nothing else on it.
  void Quiet(double x = 100, double y = 400) {
    Playing(x, y);
    for (Effect& fx : state.EffectPool) fx = Effect{};
    for (Coin& c : state.CoinPool) c = Coin{};
  }

  int LiveCoins() const {
    return static_cast<int>(std::count_if(std::begin(state.CoinPool), std::end(state.CoinPool),
                                          [](const Coin& c) { return c.tier != 0; }));
  }

  std::vector<Effect> Rings() const {
    std::vector<Effect> rings;
    for (const Effect& fx : state.EffectPool) {
      if (fx.kind == EffectKind::kDefeatRing) rings.push_back(fx);
    }
    return rings;
  }
};

TEST_F(EnemyDamage, ShotsTouchOnlyStrictlyInsideTheirBoxes) {
  // The enemy's box is 16 each way; the arrow's 8 and 8, the lance's 48 across
  // and 16 down. Centres must be closer than the sum on both axes.
  const struct {
    ProjectileKind kind;
    double dx, dy;
    bool touches;
  } cases[] = {
      {ProjectileKind::kArrow, 24, 0, false},      {ProjectileKind::kArrow, -24, 0, false},     {ProjectileKind::kArrow, 0, 24, false},
      {ProjectileKind::kArrow, 0, -24, false},     {ProjectileKind::kArrow, 23.9, 0, true},     {ProjectileKind::kArrow, -23.9, 0, true},
      {ProjectileKind::kArrow, 0, 23.9, true},     {ProjectileKind::kArrow, 0, -23.9, true},    {ProjectileKind::kArrow, 23.9, -23.9, true},
      {ProjectileKind::kArrow, -23.9, 24, false},  {ProjectileKind::kArrow, 24, 23.9, false},   {ProjectileKind::kLance, 64, 0, false},
      {ProjectileKind::kLance, -64, 0, false},     {ProjectileKind::kLance, 63.9, 0, true},     {ProjectileKind::kLance, -63.9, 0, true},
      {ProjectileKind::kLance, 0, 32, false},      {ProjectileKind::kLance, 0, -32, false},     {ProjectileKind::kLance, 0, 31.9, true},
      {ProjectileKind::kLance, 0, -31.9, true},    {ProjectileKind::kLance, 63.9, -31.9, true}, {ProjectileKind::kLance, 40, 32, false},
      {ProjectileKind::kLance, 64, 31.9, false},   {ProjectileKind::kLance, 31.9, 40, false},
  };
  constexpr double kEx = 300, kEy = 200;
  Quiet();
  headless::TakeCalls();
  for (const auto& c : cases) {
    std::ostringstream where;
    where << (c.kind == ProjectileKind::kArrow ? "arrow" : "lance") << " at (" << c.dx << ", " << c.dy << ")";
    SCOPED_TRACE(where.str());
    state.EnemyPool[1] = Sitting(kEx, kEy, 20);
    Projectile& shot = state.ProjectilePool[4];
    shot = Standing(c.kind, kEx + c.dx, kEy + c.dy, 3);
    HitEnemies(state, assets);
    const auto sounds = Effects(headless::TakeCalls());
    EXPECT_EQ(state.EnemyPool[1].hp, c.touches ? 17 : 20);
    EXPECT_EQ(state.EnemyPool[1].kind, 1);
    // A touch uses an arrow up; a lance stays whatever it touches.
    EXPECT_EQ(shot.kind, c.touches && c.kind == ProjectileKind::kArrow ? ProjectileKind::kFree : c.kind);
    EXPECT_EQ(CountOf(sounds, kHitSound), c.touches ? 1 : 0);
    shot = Projectile{};
  }
}

// Every pool full, things crowded together, on and off the field, at the box
// edges, far away and not numbers: the pass finds exactly the touches that
// testing every enemy against every shot in slot order finds, arrows used up
// on the way. Hit points are high enough that no enemy falls.
TEST_F(EnemyDamage, EveryPairTheFullPassWouldTouchAndNoOtherTouches) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double kFar[] = {-1e12, -700, 1500, 1e12, kInf, -kInf, kNaN};
  // Sums of half-sizes an offset sits on or next to: arrow, lance across,
  // lance down.
  const double kEdges[] = {24, 64, 32};
  std::mt19937 draw(2718);
  std::uniform_real_distribution<double> field(-200, 1000), near(-70, 70), unit(0, 1);
  std::uniform_int_distribution<int> upTo(0, 1 << 20);
  Quiet();
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (Enemy& e : state.EnemyPool) {
      const double x = upTo(draw) % 3 == 0 ? field(draw) : 300 + near(draw);
      const double y = upTo(draw) % 3 == 0 ? field(draw) : 200 + near(draw);
      e = Sitting(x, y, 1000000, upTo(draw) % 8 == 0 ? 0 : 1);
      if (upTo(draw) % 16 == 0) e.x = kFar[upTo(draw) % std::size(kFar)];
      if (upTo(draw) % 16 == 0) e.y = kFar[upTo(draw) % std::size(kFar)];
    }
    for (Projectile& p : state.ProjectilePool) {
      const int pick = upTo(draw) % 8;
      const ProjectileKind kind = pick < 3   ? ProjectileKind::kArrow
                                  : pick < 6 ? ProjectileKind::kLance
                                  : pick < 7 ? ProjectileKind::kEnemyBullet
                                             : ProjectileKind::kFree;
      const Enemy& by = state.EnemyPool[upTo(draw) % kEnemySlots];
      double x = by.x + near(draw), y = by.y + near(draw);
      if (upTo(draw) % 3 == 0) {
        // On a box edge, or a hair either side of it.
        const double edge = kEdges[upTo(draw) % 3] * (upTo(draw) % 2 == 0 ? 1 : -1);
        const double hair = (upTo(draw) % 3 - 1) * 1e-9 * unit(draw);
        (upTo(draw) % 2 == 0 ? x : y) = (upTo(draw) % 2 == 0 ? by.x : by.y) + edge + hair;
      }
      if (upTo(draw) % 32 == 0) x = kFar[upTo(draw) % std::size(kFar)];
      if (upTo(draw) % 32 == 0) y = kFar[upTo(draw) % std::size(kFar)];
      p = Standing(kind, x, y, 1 + upTo(draw) % 9);
    }

    // Every enemy against every shot.
    std::vector<int> hp;
    std::vector<ProjectileKind> kinds;
    for (const Projectile& p : state.ProjectilePool) kinds.push_back(p.kind);
    int touches = 0;
    for (const Enemy& e : state.EnemyPool) {
      int left = e.hp;
      for (int slot = 0; slot < kProjectileSlots && e.kind != 0; ++slot) {
        const Projectile& p = state.ProjectilePool[slot];
        const bool arrow = kinds[slot] == ProjectileKind::kArrow;
        if (!arrow && kinds[slot] != ProjectileKind::kLance) continue;
        const double w = arrow ? 8 : 48, h = arrow ? 8 : 16;
        if (e.x + 16 > p.x - w && e.y + 16 > p.y - h && e.x - 16 < p.x + w && e.y - 16 < p.y + h) {
          left -= p.damage;
          ++touches;
          if (arrow) kinds[slot] = ProjectileKind::kFree;
        }
      }
      hp.push_back(left);
    }

    headless::TakeCalls();
    HitEnemies(state, assets);
    EXPECT_EQ(CountOf(Effects(headless::TakeCalls()), kHitSound), touches);
    for (int slot = 0; slot < kEnemySlots; ++slot) {
      EXPECT_EQ(state.EnemyPool[slot].hp, hp[static_cast<std::size_t>(slot)]) << "enemy " << slot;
    }
    for (int slot = 0; slot < kProjectileSlots; ++slot) {
      EXPECT_EQ(state.ProjectilePool[slot].kind, kinds[static_cast<std::size_t>(slot)]) << "shot " << slot;
    }
    ASSERT_GT(touches, 100) << "crowded enough to touch often";
  }
}

TEST_F(EnemyDamage, EnemyBulletsFreeProjectileSlotsAndFreeEnemySlotsTakeNoPart) {
  Quiet();
  headless::TakeCalls();
  state.EnemyPool[1] = Sitting(300, 200, 3);
  // A bullet and a free slot right on the enemy, both with damage to give.
  state.ProjectilePool[0] = Standing(ProjectileKind::kEnemyBullet, 300, 200, 1);
  state.ProjectilePool[1] = Standing(ProjectileKind::kFree, 300, 200, 5);
  // A freed enemy record where an arrow is: it stays free and the arrow flies on.
  Enemy freed = Sitting(500, 100, 1);
  freed.kind = 0;
  state.EnemyPool[2] = freed;
  state.ProjectilePool[2] = Standing(ProjectileKind::kArrow, 500, 100, 1);

  HitEnemies(state, assets);

  EXPECT_EQ(state.EnemyPool[1].hp, 3);
  EXPECT_EQ(state.EnemyPool[1].kind, 1);
  EXPECT_EQ(state.EnemyPool[2].hp, 1);
  EXPECT_EQ(state.EnemyPool[2].kind, 0);
  EXPECT_EQ(state.ProjectilePool[0].kind, ProjectileKind::kEnemyBullet);
  EXPECT_EQ(state.ProjectilePool[1].kind, ProjectileKind::kFree);
  EXPECT_EQ(state.ProjectilePool[2].kind, ProjectileKind::kArrow);
  EXPECT_EQ(LiveCoins(), 0);
  EXPECT_TRUE(Rings().empty());
  EXPECT_EQ(CountOf(Effects(headless::TakeCalls()), kHitSound), 0);
}

TEST_F(EnemyDamage, TwoArrowsOnAOneHitPointEnemyDefeatItOnceAndAreBothUsedUp) {
  Quiet(100, 400);
  state.EnemyPool[1] = Sitting(400, 200, 1);
  state.ProjectilePool[3] = Standing(ProjectileKind::kArrow, 405, 195, 1);
  state.ProjectilePool[7] = Standing(ProjectileKind::kArrow, 395, 210, 5);

  const auto calls = Frame();

  const Enemy& e = state.EnemyPool[1];
  EXPECT_EQ(e.kind, 0);
  // The freed record keeps its place, and the second arrow still takes its
  // damage from it.
  EXPECT_EQ(e.hp, 1 - 1 - 5);
  EXPECT_EQ(e.x, 400);
  EXPECT_EQ(e.y, 200);
  EXPECT_EQ(state.ProjectilePool[3].kind, ProjectileKind::kFree);
  EXPECT_EQ(state.ProjectilePool[7].kind, ProjectileKind::kFree);
  EXPECT_EQ(CountOf(Effects(calls), kHitSound), 2) << "one per touch, the defeating one too";
  // One burst: a kind-1 enemy's four coins, and one ring at its centre.
  EXPECT_EQ(LiveCoins(), 4);
  const auto rings = Rings();
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_EQ(rings[0].x, 400);
  EXPECT_EQ(rings[0].y, 200);
  // No score for the defeat itself.
  EXPECT_EQ(state.score, 0);
  // The idle enemy of slot 0 was never touched.
  EXPECT_EQ(state.EnemyPool[0].kind, 1);
}

TEST_F(EnemyDamage, ALanceOfTheChargeWearsATwentyHitPointEnemyDownInItsThirdFrame) {
  Quiet(320, 240);
  Frames(30, kPadZ);
  ASSERT_EQ(state.chargeFrames, 30);
  // Where the lance will stand: 48 to the right of the angel.
  state.EnemyPool[1] = Sitting(368, 240, 20);

  const int expectedHp[] = {12, 4, -4};
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame + 1) + " of the lance");
    const auto calls = Frame();  // the first of them releases Z
    const auto lance = std::find_if(std::begin(state.ProjectilePool),
                                    std::end(state.ProjectilePool),
                                    [](const Projectile& p) { return p.kind == ProjectileKind::kLance; });
    ASSERT_NE(lance, std::end(state.ProjectilePool));
    EXPECT_EQ(lance->damage, 8);
    EXPECT_EQ(state.EnemyPool[1].hp, expectedHp[frame]);
    EXPECT_EQ(state.EnemyPool[1].kind, frame < 2 ? 1 : 0);
    EXPECT_EQ(CountOf(Effects(calls), kHitSound), 1);
    EXPECT_EQ(LiveCoins(), frame < 2 ? 0 : 4);
  }
  // The lance lives on a frame more, but the freed slot is no longer tested.
  const auto calls = Frame();
  EXPECT_EQ(CountOf(Effects(calls), kHitSound), 0);
  EXPECT_EQ(state.EnemyPool[1].hp, -4);
  EXPECT_EQ(Rings().size(), 1u);
}

TEST_F(EnemyDamage, ALanceTakesItsDamageFromEveryEnemyItTouchesAndStays) {
  Quiet(100, 400);
  state.EnemyPool[1] = Sitting(336.1, 240, 20);
  state.EnemyPool[2] = Sitting(400, 271.9, 20);
  state.EnemyPool[3] = Sitting(463.9, 208.1, 20);
  state.ProjectilePool[5] = Standing(ProjectileKind::kLance, 400, 240, 8);

  const auto calls = Frame();

  for (int slot = 1; slot <= 3; ++slot) {
    EXPECT_EQ(state.EnemyPool[slot].hp, 12) << "slot " << slot;
    EXPECT_EQ(state.EnemyPool[slot].kind, 1) << "slot " << slot;
  }
  EXPECT_EQ(state.ProjectilePool[5].kind, ProjectileKind::kLance);
  EXPECT_EQ(CountOf(Effects(calls), kHitSound), 3);
}

TEST_F(EnemyDamage, ShotsStillInFlightDefeatEnemiesDuringTheDeathFall) {
  Quiet(320, 240);
  state.lives = 0;
  state.ProjectilePool[0] = Standing(ProjectileKind::kEnemyBullet, 320, 240, 1);
  Frame();
  ASSERT_EQ(state.lives, -1) << "the last life was lost";
  state.ProjectilePool[0] = Projectile{};

  // A rich enemy where the falling angel is: a hundred tier-1 coins, many of
  // them close enough to be collected by a living angel.
  const double ex = state.playerX;
  const double ey = state.playerY;
  state.EnemyPool[1] = Sitting(ex, ey, 1, 16);
  state.ProjectilePool[1] = Standing(ProjectileKind::kArrow, ex, ey, 1);
  auto calls = Frame();
  EXPECT_EQ(state.EnemyPool[1].kind, 0);
  EXPECT_EQ(CountOf(Effects(calls), kHitSound), 1);
  ASSERT_EQ(LiveCoins(), 100);
  int withinReach = 0;
  for (const Coin& c : state.CoinPool) {
    if (c.tier == 0) continue;
    EXPECT_EQ(c.tier, 1);
    if (c.x > state.playerX - 20 && c.x < state.playerX + 20 && c.y > state.playerY - 20 &&
        c.y < state.playerY + 20) {
      ++withinReach;
    }
  }
  ASSERT_GT(withinReach, 0) << "some coin must lie where a living angel would take it";

  for (int frame = 0; frame < 5; ++frame) {
    calls = Frame();
    EXPECT_EQ(CountOf(Effects(calls), kCoinSound), 0);
  }
  EXPECT_EQ(LiveCoins(), 100);
  EXPECT_EQ(state.score, 0);
  for (const Coin& c : state.CoinPool) EXPECT_EQ(c.homing, 0);
}

}  // namespace
