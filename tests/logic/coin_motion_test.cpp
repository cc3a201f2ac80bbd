// Coins on the move: drift and homing in every scene, the field's bounds, and
// the drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "coin_frames.h"
#include "enemies/damage.h"
#include "game_frames.h"
#include "loot/coins.h"
#include "platform/platform.h"

namespace {

using cointest::CoinFrames;
using cointest::CountOf;
using cointest::Drifting;
using cointest::ExpectedDrift;
using cointest::ExpectFreed;
using cointest::HomingAt;
using cointest::kCoinSheet;
using cointest::kCoinSound;
using cointest::Sitting;
using cointest::StandingArrow;
using gametest::Drawn;
using gametest::Effects;
using gametest::Pictures;
using headless::Call;
using headless::Op;

// Both fixtures add nothing to CoinFrames: CoinMotion covers movement across scenes, and CoinField
// covers the kept area and the drawing.
class CoinMotion : public CoinFrames {};
class CoinField : public CoinFrames {};

// Each coin sits 180.5 right of the angel, outside the 48 attraction box, so each frame moves x by
// exactly the drift InitCoin drew and leaves y alone. Adding the same drift here matches to the
// bit.
TEST_F(CoinMotion, ADriftingCoinMovesByItsDriftAlone) {
  Quiet(320, 240);
  SeedRandom(5);
  for (int tier = 1; tier <= 3; ++tier) InitCoin(state.CoinPool[tier], 500.5, 60.0 * tier, tier);
  double x[4] = {0, 500.5, 500.5, 500.5};
  for (int frame = 0; frame < 3; ++frame) {
    Frame();
    for (int tier = 1; tier <= 3; ++tier) {
      const Coin& c = state.CoinPool[tier];
      x[tier] += c.vx;
      EXPECT_EQ(c.x, x[tier]) << "tier " << tier;
      EXPECT_EQ(c.y, 60.0 * tier) << "tier " << tier;
      // Age counts the frames since InitCoin set it to 0.
      EXPECT_EQ(c.age, frame + 1);
    }
  }
}

TEST_F(CoinMotion, AHomingCoinStepsEightTowardsWhereTheAngelHasJustMoved) {
  Quiet(320, 240);
  state.CoinPool[4] = HomingAt(400, 300, 1);
  Frame(kPadRight);
  ASSERT_EQ(state.playerX, 326) << "the angel moved right by 6";
  const double heading = std::atan2(240.0 - 300.0, 326.0 - 400.0);
  const Coin& c = state.CoinPool[4];
  EXPECT_DOUBLE_EQ(c.heading, heading);
  EXPECT_DOUBLE_EQ(c.x, 400 + 8 * std::cos(heading));
  EXPECT_DOUBLE_EQ(c.y, 300 + 8 * std::sin(heading));
  EXPECT_EQ(c.age, 1);
}

TEST_F(CoinMotion, CoinsAgeAndDriftWhilePausedAndOnTheTitleAndANewGameClearsThem) {
  Quiet(320, 240);
  state.CoinPool[6] = Drifting(500, 100, 2, -1.5);
  double x = 500;
  // Each step runs one frame, adds the -1.5 drift to the expected x whatever the scene, and counts
  // the coin sheet draws.
  const auto step = [&](std::uint32_t bits) {
    const auto calls = Frame(bits);
    x += -1.5;
    return static_cast<int>(Pictures(calls, kCoinSheet).size());
  };
  EXPECT_EQ(step(0), 1);
  EXPECT_EQ(step(kPadX), 1);
  ASSERT_EQ(state.paused, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(step(0), 1) << "drawn while paused";
  // Five frames so far: one of play, the pausing frame and three paused frames.
  EXPECT_EQ(state.CoinPool[6].age, 5);
  // Q leaves for the title in this same frame, and that frame already draws no coin.
  EXPECT_EQ(step(kPadQ), 0);
  ASSERT_EQ(state.scene, Scene::kTitle);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(step(0), 0) << "not drawn on the title";
  // Quitting to the title keeps the pool.
  EXPECT_EQ(state.CoinPool[6].tier, 2);
  // Eight frames in all, so the expected x is 500 - 8 × 1.5 = 488.
  EXPECT_EQ(state.CoinPool[6].age, 8);
  EXPECT_EQ(state.CoinPool[6].x, x);
  EXPECT_EQ(state.CoinPool[6].y, 100);

  // Only starting a new game resets the pool.
  StartGame();
  ExpectFreed(state.CoinPool[6]);
}

// A bullet on the angel takes the last life, then frames run until the game-over scene, for at
// most 200 frames.
TEST_F(CoinMotion, CoinsMoveAndShowOnTheGameOverScreenUntilTheReturnClearsThem) {
  Quiet(320, 240);
  state.lives = 0;
  state.ProjectilePool[0] = Projectile{320, 240, 0, 0, ProjectileKind::kEnemyBullet, 1, 1};
  Frame();
  ASSERT_EQ(state.lives, -1);
  state.ProjectilePool[0] = Projectile{};
  for (int frame = 0; frame < 200 && state.scene != Scene::kGameOver; ++frame) Frame();
  ASSERT_EQ(state.scene, Scene::kGameOver);

  // Empty drops any coins left from the fall, so only the hand-made coin is drawn.
  Empty();
  state.CoinPool[2] = Drifting(500, 100, 3, -1.25, 3);
  for (int frame = 1; frame <= 3; ++frame) {
    const auto coins = Pictures(Frame(), kCoinSheet);
    // Drawn before this frame's motion: age 3, 4, 5 show tiles 6, 7, 7.
    ASSERT_EQ(coins.size(), 1u);
    EXPECT_EQ(coins[0].tile, frame == 1 ? 6 : 7) << "frame " << frame;
  }
  // Three frames of motion: age goes from 3 to 6 and x to 500 - 3.75 = 496.25.
  EXPECT_EQ(state.CoinPool[2].age, 6);
  EXPECT_EQ(state.CoinPool[2].x, 500 - 3 * 1.25);

  // Z on the game-over screen goes back to the title and frees the coin.
  Frame(kPadZ);
  ASSERT_EQ(state.scene, Scene::kTitle);
  ExpectFreed(state.CoinPool[2]);
}

// The coin 45 right of the angel is inside the 48 box, so the pausing frame draws it in. While
// paused it keeps stepping 8 towards the angel but is never collected, so it overshoots back and
// forth along y = 240.
TEST_F(CoinMotion, AHomingCoinJittersRoundThePausedAngelAndIsCollectedOnTheFirstFrameOfPlay) {
  Quiet(320, 240);
  state.CoinPool[0] = Drifting(365, 240, 2, -1.5);
  // The pause press is seen in the play logic, which runs on to draw the coin in.
  Frame(kPadX);
  ASSERT_EQ(state.paused, 1);
  ASSERT_EQ(state.CoinPool[0].homing, 1);

  int left = 0, right = 0, sounds = 0;
  for (int frame = 0; frame < 20; ++frame) {
    sounds += CountOf(Effects(Frame()), kCoinSound);
    const Coin& c = state.CoinPool[0];
    ASSERT_EQ(c.tier, 2) << "paused frame " << frame;
    // The first ten paused frames let it close the 45 pixels; from then on it must stay within one
    // step of the angel.
    if (frame < 10) continue;
    EXPECT_LE(std::fabs(c.x - 320), 8) << "paused frame " << frame;
    EXPECT_NEAR(c.y, 240, 1e-6);
    (c.x < 320 ? left : right) += 1;
  }
  EXPECT_GT(left, 0);
  EXPECT_GT(right, 0);
  EXPECT_EQ(sounds, 0);
  EXPECT_EQ(state.score, 0);

  // The resume frame runs only the pause's own tests.
  Frame(kPadX);
  ASSERT_EQ(state.paused, 0);
  EXPECT_EQ(state.CoinPool[0].tier, 2);
  const auto calls = Frame();
  EXPECT_EQ(state.CoinPool[0].tier, 0);
  // A tier-2 coin is worth 50.
  EXPECT_EQ(state.score, 50);
  EXPECT_EQ(CountOf(Effects(calls), kCoinSound), 1);
}

// The kept area is inclusive, -96 to 736 across and -96 to 576 down; one representable step past
// any bound frees the coin. Zero drift keeps every coin exactly where it was put, so only the
// bound decides.
TEST_F(CoinField, CoinsBeyondTheFieldAreFreedAndTheBoundsStay) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    double x, y;
    bool stays;
  } cases[] = {
      {736, 100, true},
      {std::nextafter(736.0, kInf), 100, false},
      {-96, 100, true},
      {std::nextafter(-96.0, -kInf), 100, false},
      {100, 576, true},
      {100, std::nextafter(576.0, kInf), false},
      {100, -96, true},
      {100, std::nextafter(-96.0, -kInf), false},
      {736, 576, true},
      {-96, -96, true},
      {900, 900, false},
  };
  Quiet(320, 240);
  int slot = 0;
  // Each case gets its own slot at age 10, so a kept coin shows age 11 after the frame.
  for (const auto& c : cases) state.CoinPool[slot++] = Drifting(c.x, c.y, 1, 0, 10);
  Frame();
  slot = 0;
  for (const auto& c : cases) {
    // Seventeen digits print the nextafter values apart from the bounds they sit next to.
    std::ostringstream where;
    where.precision(17);
    where << "(" << c.x << ", " << c.y << ")";
    SCOPED_TRACE(where.str());
    const Coin& coin = state.CoinPool[slot++];
    if (c.stays) {
      EXPECT_EQ(coin.tier, 1);
      EXPECT_EQ(coin.x, c.x);
      EXPECT_EQ(coin.y, c.y);
      EXPECT_EQ(coin.age, 11);
    } else {
      ExpectFreed(coin);
    }
  }
}

// At -94 the coin is inside. The pausing frame moves it to -95.5, still inside, and three paused
// frames take it to -100, outside, yet it is kept. The resume frame does not cull it either; the
// first full frame of play does.
TEST_F(CoinField, WhilePausedACoinDriftsPastTheEdgeAndTheFirstFrameOfPlayFreesIt) {
  Quiet(320, 240);
  state.CoinPool[0] = Drifting(-94, 100, 3, -1.5);
  Frame(kPadX);
  ASSERT_EQ(state.paused, 1);
  Frames(3);
  EXPECT_EQ(state.CoinPool[0].x, -94 - 4 * 1.5);
  EXPECT_EQ(state.CoinPool[0].tier, 3) << "no culling while paused";
  Frame(kPadX);
  ASSERT_EQ(state.paused, 0);
  EXPECT_EQ(state.CoinPool[0].tier, 3);
  Frame();
  ExpectFreed(state.CoinPool[0]);
}

// The cases fit tile = 3 × (tier - 1) + (age / 4) % 3, so age 125 gives 31 % 3 = 1. Each coin is
// drawn 16 left and up of its place, truncated towards zero: 100.9 gives 84 and -10.7 gives -26.
TEST_F(CoinField, EachCoinShowsItsTiersRowAndSpinFrameAtItsTruncatedPixel) {
  const struct {
    int tier, age;
    double x, y;
    Drawn drawn;
  } cases[] = {
      {1, 0, 100.9, 50.2, {84, 34, kCoinSheet, 0}},
      {1, 3, 160, 50, {144, 34, kCoinSheet, 0}},
      {1, 4, 200, 50, {184, 34, kCoinSheet, 1}},
      {1, 125, 700.99, 470.5, {684, 454, kCoinSheet, 1}},
      {2, 8, 240, 420, {224, 404, kCoinSheet, 5}},
      {2, 11, 280, 420, {264, 404, kCoinSheet, 5}},
      {2, 5, -10.7, -20.9, {-26, -36, kCoinSheet, 4}},  // towards zero, not down
      {3, 12, 500, 100, {484, 84, kCoinSheet, 6}},
      {3, 16, 540, 100, {524, 84, kCoinSheet, 7}},
      {3, 23, 580, 100, {564, 84, kCoinSheet, 8}},
  };
  Quiet(320, 240);
  std::vector<Drawn> expected;
  int slot = 0;
  for (const auto& c : cases) {
    // The -1.4 drift does not show in the drawn places, because coins are drawn before this
    // frame's motion.
    state.CoinPool[slot] = Drifting(c.x, c.y, c.tier, -1.4, c.age);
    slot += 2;  // free slots between draw nothing
    expected.push_back(c.drawn);
  }
  // Pictures keeps the coin sheet draws in call order, so the match checks slot order too.
  EXPECT_EQ(Pictures(Frame(), kCoinSheet), expected);
}

// One each of enemy, coin, effect and shot, placed so nothing touches: the arrow at (500, 300)
// misses the enemy at (600, 60), and both coins are far over 48 from the angel at (100, 400).
TEST_F(CoinField, CoinsAreDrawnAfterTheEnemiesAndBeforeTheEffectsAndTheShots) {
  Quiet(100, 400);
  state.EnemyPool[1] = Sitting(600, 60, 9);
  state.CoinPool[0] = Drifting(300, 100, 1, -1.4);
  state.CoinPool[1] = Drifting(400, 100, 2, -1.3);
  state.EffectPool[0] = Effect{200, 200, 1, EffectKind::kScorePopup2};
  state.EffectPool[1] = Effect{250, 250, 1, EffectKind::kDefeatRing};
  state.ProjectilePool[0] = Projectile{500, 300, 0, 0, ProjectileKind::kArrow, 1, 1};
  const auto calls = Frame();

  int lastEnemy = -1, firstCoin = -1, lastCoin = -1, firstEffect = -1, firstShot = -1;
  for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
    const Call& c = calls[i];
    const bool picture = c.op == Op::DrawPicture;
    if (picture && (c.file == "./data/enemy.bmp" || c.file == "./data/enlife.bmp")) lastEnemy = i;
    if (picture && c.file == kCoinSheet) {
      if (firstCoin < 0) firstCoin = i;
      lastCoin = i;
    }
    // Effects are found by their disc fills or score sheet pictures, and shots by their rotated
    // pictures.
    const bool effect = c.op == Op::FillDisc || (picture && c.file == "./data/score.bmp");
    if (firstEffect < 0 && effect) firstEffect = i;
    if (firstShot < 0 && c.op == Op::DrawPictureRotated) firstShot = i;
  }
  ASSERT_GE(lastEnemy, 0);
  ASSERT_GE(firstCoin, 0);
  ASSERT_GE(firstEffect, 0);
  ASSERT_GE(firstShot, 0);
  EXPECT_LT(lastEnemy, firstCoin);
  EXPECT_LT(lastCoin, firstEffect);
  EXPECT_LT(lastCoin, firstShot);
  // Slot order: the tier-1 coin of slot 0 first.
  const auto coins = Pictures(calls, kCoinSheet);
  ASSERT_EQ(coins.size(), 2u);
  EXPECT_EQ(coins[0].tile, 0);
  // Both coins are age 0, so each shows its tier's first tile: 0 for tier 1 and 3 for tier 2.
  EXPECT_EQ(coins[1].tile, 3);
}

}  // namespace
