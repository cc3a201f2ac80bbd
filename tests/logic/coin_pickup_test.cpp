// Coins round the angel: pickup and its score, popup and sound, attraction
// while not charging, and nothing of either while the angel falls.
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
#include "loot/effects.h"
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

// Adds nothing to CoinFrames.
class CoinPickup : public CoinFrames {};

// Pickup needs less than 24 on both axes. At exactly 24 the coin is missed but is inside the 48
// attraction box, so it is drawn in instead. The popup sits at the coin's place as it was put, 20
// higher, so pickup reads the coin before this frame's -1.4 drift.
TEST_F(CoinPickup, ACoinCloserThan24OnBothAxesIsCollectedAndOneAt24IsDrawnIn) {
  const struct {
    int tier;
    double dx, dy;
    bool collected;
  } cases[] = {
      {1, 23.9, 0, true},   {2, -23.9, 0, true},   {3, 0, 23.9, true},  {1, 0, -23.9, true},
      {2, 23.9, -23.9, true}, {1, 24, 0, false},  {2, -24, 0, false},  {3, 0, 24, false},
      {1, 0, -24, false},   {3, 23.9, 24, false},
  };
  // Points by tier: 100, 50 and 10.
  const int points[] = {100, 50, 10};
  Quiet(320, 240);
  for (const auto& c : cases) {
    std::ostringstream where;
    where << "tier " << c.tier << " at (" << c.dx << ", " << c.dy << ")";
    SCOPED_TRACE(where.str());
    Empty();
    // Score and angel are reset for each case, so each gain is counted from 1000.
    state.score = 1000;
    state.playerX = 320;
    state.playerY = 240;
    const double x = 320 + c.dx;
    const double y = 240 + c.dy;
    state.CoinPool[3] = Drifting(x, y, c.tier, -1.4, 7);

    const auto calls = Frame();

    const Coin& coin = state.CoinPool[3];
    const auto popups = Popups();
    if (c.collected) {
      EXPECT_EQ(state.score, 1000 + points[c.tier - 1]);
      ExpectFreed(coin);
      ASSERT_EQ(popups.size(), 1u);
      EXPECT_EQ(popups[0].kind, ScorePopupOf(c.tier));
      EXPECT_EQ(popups[0].x, x);
      EXPECT_EQ(popups[0].y, y - 20);
      EXPECT_EQ(CountOf(Effects(calls), kCoinSound), 1);
    } else {
      EXPECT_EQ(state.score, 1000);
      EXPECT_EQ(coin.tier, c.tier);
      EXPECT_EQ(coin.homing, 1) << "close enough to be drawn in";
      EXPECT_TRUE(popups.empty());
      EXPECT_EQ(CountOf(Effects(calls), kCoinSound), 0);
    }
  }
}

TEST_F(CoinPickup, EveryCoinCollectedInOneFrameScoresAndSoundsOnItsOwn) {
  Quiet(320, 240);
  state.CoinPool[0] = Drifting(330, 240, 1);
  state.CoinPool[1] = Drifting(310, 250, 1);
  state.CoinPool[5] = Drifting(320, 230, 3);
  const auto calls = Frame();
  // 100 + 100 + 10: each coin is 10 or less from the angel on both axes, and each gets its own
  // sound and popup.
  EXPECT_EQ(state.score, 210);
  EXPECT_EQ(CountOf(Effects(calls), kCoinSound), 3);
  EXPECT_EQ(Popups().size(), 3u);
  EXPECT_TRUE(LiveSlots().empty());
}

TEST_F(CoinPickup, TheAttractionBoxReachesJustUnder48OnEachAxis) {
  const struct {
    double dx, dy;
    bool drawnIn;
  } cases[] = {
      {47.9, 0, true},  {48, 0, false},      {-47.9, 0, true},  {-48, 0, false},
      {0, 47.9, true},  {0, 48, false},      {0, -47.9, true},  {0, -48, false},
      {47.9, -47.9, true}, {-47.9, 48, false}, {48, 30, false},   {30, 47.9, true},
  };
  Quiet(320, 240);
  int slot = 0;
  for (const auto& c : cases) state.CoinPool[slot++] = Drifting(320 + c.dx, 240 + c.dy, 2, -1.3);
  Frame();
  slot = 0;
  for (const auto& c : cases) {
    const Coin& coin = state.CoinPool[slot++];
    EXPECT_EQ(coin.tier, 2);
    EXPECT_EQ(coin.homing, c.drawnIn ? 1 : 0) << "at (" << c.dx << ", " << c.dy << ")";
  }
  EXPECT_EQ(state.score, 0);
}

// With Z up, the coin 45 away is drawn in and steps to 357. With Z held it steps to 349 and 341,
// and at 21 away it is collected. Meanwhile a coin 40 away never starts homing, and one 15 away is
// collected at once, for 50 + 100 = 150.
TEST_F(CoinPickup, ChargingStopsNewAttractionButNeitherPickupNorCoinsAlreadyDrawnIn) {
  Quiet(320, 240);
  state.CoinPool[2] = Drifting(365, 240, 1, -1.4);
  Frame();
  ASSERT_EQ(state.CoinPool[2].homing, 1) << "drawn in while Z is up";
  ASSERT_EQ(state.CoinPool[2].x, 357);

  state.CoinPool[0] = Drifting(360, 240, 3, -1.2);  // in the attraction box
  state.CoinPool[1] = Drifting(335, 240, 2, -1.3);  // touching the angel
  auto calls = Frame(kPadZ);
  ASSERT_EQ(state.chargeFrames, 1);
  EXPECT_EQ(state.CoinPool[0].homing, 0);
  EXPECT_EQ(state.CoinPool[1].tier, 0) << "collected while charging";
  EXPECT_EQ(state.score, 50);
  EXPECT_EQ(state.CoinPool[2].homing, 1) << "still drawn in";
  EXPECT_EQ(state.CoinPool[2].x, 349);

  Frame(kPadZ);
  EXPECT_EQ(state.CoinPool[2].x, 341);
  calls = Frame(kPadZ);
  EXPECT_EQ(state.chargeFrames, 3);
  EXPECT_EQ(state.CoinPool[2].tier, 0) << "homed in and collected";
  EXPECT_EQ(state.score, 150);
  EXPECT_EQ(CountOf(Effects(calls), kCoinSound), 1);
  EXPECT_EQ(state.CoinPool[0].homing, 0) << "never drawn in while Z is held";
  EXPECT_EQ(state.CoinPool[0].tier, 3);
}

// The bullet takes the last life before this frame's pickup, which is then skipped, as is every
// later one during the fall. A coin already homing keeps stepping: 380 - 8 = 372.
TEST_F(CoinPickup, NothingIsCollectedOrDrawnInWhileTheAngelFalls) {
  Quiet(320, 240);
  state.lives = 0;
  state.ProjectilePool[0] = Projectile{320, 240, 0, 0, ProjectileKind::kEnemyBullet, 1, 1};
  state.CoinPool[0] = Drifting(330, 240, 1);     // touching the angel
  state.CoinPool[1] = Drifting(360, 240, 2);     // in the attraction box
  state.CoinPool[2] = HomingAt(380, 240, 3);     // drawn in before the fall
  // The hit comes before the pickup in the same frame, which is then skipped.
  auto calls = Frame();
  ASSERT_EQ(state.lives, -1);
  state.ProjectilePool[0] = Projectile{};
  EXPECT_EQ(state.CoinPool[0].tier, 1);
  EXPECT_EQ(state.CoinPool[1].homing, 0);
  EXPECT_NEAR(state.CoinPool[2].x, 372, 0.01) << "a step towards the angel";

  int sounds = CountOf(Effects(calls), kCoinSound);
  for (int frame = 0; frame < 10; ++frame) sounds += CountOf(Effects(Frame()), kCoinSound);
  EXPECT_EQ(sounds, 0);
  EXPECT_EQ(state.score, 0);
  EXPECT_TRUE(Popups().empty());
  EXPECT_EQ(state.CoinPool[0].tier, 1);
  EXPECT_EQ(state.CoinPool[1].tier, 2);
  EXPECT_EQ(state.CoinPool[1].homing, 0);
  // The coin drawn in earlier follows the falling angel to within a step.
  const Coin& follower = state.CoinPool[2];
  EXPECT_EQ(follower.tier, 3);
  // Within one 8-pixel step, with room for rounding.
  EXPECT_LE(std::hypot(follower.x - state.playerX, follower.y - state.playerY), 8.0 + 1e-9);
  EXPECT_GT(state.playerY, 260) << "the angel did fall";
}

// Coin 0, tier 1, is collected for 100; coin 1, tier 2, would have added 50 had the clamped place
// been used.
TEST_F(CoinPickup, PickupUsesWhereTheAngelWasBeforeThisFramesClamp) {
  Quiet(-10, 240);
  // 23.5 from the angel before the clamp, 33.5 after it.
  state.CoinPool[0] = Drifting(-33.5, 240, 1);
  // 24 from the angel before the clamp, 14 after it.
  state.CoinPool[1] = Drifting(14, 240, 2);
  Frame();
  EXPECT_EQ(state.playerX, 0) << "the clamp ran";
  EXPECT_EQ(state.CoinPool[0].tier, 0);
  EXPECT_EQ(state.CoinPool[1].tier, 2);
  EXPECT_EQ(state.score, 100);
}

// The enemy is 34 up and left of the angel, so the burst is tier 1. Offsets of -6 to 74 put every
// coin between -40 and 40 of the angel on both axes, inside 48, so all are drawn in and collected,
// 100 points each.
TEST_F(CoinPickup, AHundredCloseCoinsAreWorthTenThousandAndBuyNoLifeYet) {
  Quiet(320, 240);
  // Offsets of -6..74 from 34 up and left of the angel keep every coin of
  // the burst inside the attraction box.
  state.EnemyPool[1] = Sitting(286, 206, 1, 16);
  state.ProjectilePool[1] = StandingArrow(286, 206);
  Frame();
  ASSERT_EQ(LiveSlots().size(), 100u);
  int sounds = 0;
  // The loop stops once the pool is empty, so no frame runs after the last pickup.
  for (int frame = 0; frame < 30 && !LiveSlots().empty(); ++frame) {
    sounds += CountOf(Effects(Frame()), kCoinSound);
  }
  EXPECT_TRUE(LiveSlots().empty());
  EXPECT_EQ(sounds, 100);
  EXPECT_EQ(state.score, 10000);
  EXPECT_EQ(state.lives, 2) << "the first extra life needs more than 10,000";
}

}  // namespace
