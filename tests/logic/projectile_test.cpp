// The projectile pool: slot choice, ageing and the lance's four frames, the
// field's bounds, drawing turned to the heading, and motion in every scene.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game_frames.h"
#include "player/projectiles.h"

namespace {

using gametest::GameFrames;
using gametest::Turned;
using gametest::TurnedPictures;

// This is only eight decimals, but every heading the tests compare is built from this same
// constant, so exact equality still holds.
constexpr double kPi = 3.14159265;

// Tests drive whole frames through the shared game fixture and then read state.ProjectilePool.
class Projectiles : public GameFrames {
 protected:
  // A projectile standing still, so a frame's motion leaves it where it is.
  Projectile& Place(int slot, double x, double y, ProjectileKind kind = ProjectileKind::kArrow) {
    Projectile& p = state.ProjectilePool[slot];
    // Fields in order are x, y, heading, speed 0, kind, age 1 and damage 1.
    p = Projectile{x, y, 0, 0, kind, 1, 1};
    return p;
  }
};

TEST(ProjectilePool, TheFirstFreeSlotOrSlotZeroWhenFull) {
  // Static keeps the pool off the stack. Each case rewrites every slot's kind first, so nothing
  // carries over between cases.
  static Projectile pool[kProjectileSlots];
  const struct {
    const char* what;
    std::vector<int> free;
    int slot;
  } cases[] = {
      {"empty", {}, 0},  // filled below: every slot free
      {"only the last free", {511}, 511},
      {"a gap in the middle and the end", {317, 511}, 317},
      {"full", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // "empty" and "full" share an empty free list; only the name decides whether every slot starts
    // free or taken, and both expect slot 0.
    const bool empty = std::string(c.what) == "empty";
    for (Projectile& p : pool) p.kind = empty ? ProjectileKind::kFree : ProjectileKind::kEnemyBullet;
    for (int slot : c.free) pool[slot].kind = ProjectileKind::kFree;
    EXPECT_EQ(FindFreeSlot(pool), c.slot);
  }
}

// Taking slot after slot, each filled before the next, gives what a fresh
// search would give each time, past the pool's filling up and after it.
TEST(ProjectilePool, ATakerHandsOutWhatAFreshSearchWouldForEachNewcomer) {
  static Projectile pool[kProjectileSlots];
  const struct {
    const char* what;
    std::vector<int> free;
    int takings;
  } cases[] = {
      {"full", {}, 3},
      {"one free at the start", {0}, 3},
      {"one free at the end", {511}, 3},
      {"scattered, within a group of four and across groups", {1, 2, 3, 7, 8, 300, 510}, 10},
      {"a run past the pool's end", {505, 506, 507, 508, 509, 510, 511}, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (Projectile& p : pool) p.kind = ProjectileKind::kEnemyBullet;
    for (int slot : c.free) pool[slot].kind = ProjectileKind::kFree;
    // After every free slot is used, both must keep answering 0. The last case takes 9 from 7 free
    // slots to reach that.
    SlotTaker taker(pool);
    for (int i = 0; i < c.takings; ++i) {
      const int expected = FindFreeSlot(pool);
      const int taken = taker.Next();
      EXPECT_EQ(taken, expected) << "taking " << i;
      // Filling the slot before the next taking makes the fresh search move on, just as the taker
      // must.
      pool[taken].kind = ProjectileKind::kEnemyBullet;
    }
  }
}

TEST(ProjectilePool, InitFillsEveryFieldAndStartsTheAgeAtOne) {
  Projectile p{9, 9, 9, 9, ProjectileKind::kFree, 77, 9};
  // The age becomes 1 whatever it held before, here 77.
  InitProjectile(p, 1.5, -2.5, kPi, 24, ProjectileKind::kLance, 8);
  EXPECT_EQ(p.x, 1.5);
  EXPECT_EQ(p.y, -2.5);
  EXPECT_EQ(p.heading, kPi);
  EXPECT_EQ(p.speed, 24);
  EXPECT_EQ(p.kind, ProjectileKind::kLance);
  EXPECT_EQ(p.age, 1);
  EXPECT_EQ(p.damage, 8);
}

// The lance sits 48 px right of the x given to Playing, at the same y, and its x never changes
// from frame to frame.
TEST_F(Projectiles, TheLanceIsDrawnInFourFramesAndNeverMoves) {
  Playing(100, 200);
  Frames(30, kPadZ);
  std::vector<int> ages;
  std::vector<int> drawnIn;
  for (int frame = 0; frame < 6; ++frame) {
    // Pad 0 means no button, so no new lance is fired while the first one runs out.
    const auto calls = Frame(0);
    for (const Turned& t : TurnedPictures(calls)) {
      EXPECT_EQ(t, (Turned{148, 200, 0, "./data/lance.bmp"}));
      drawnIn.push_back(frame);
    }
    // Ages after each frame run 2 to 7. The lance is drawn in the four frames ending at ages 2 to
    // 5 and is free after that.
    ages.push_back(state.ProjectilePool[0].age);
    EXPECT_EQ(state.ProjectilePool[0].x, 148);
  }
  EXPECT_EQ(drawnIn, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(state.ProjectilePool[0].kind, ProjectileKind::kFree);
  // Freeing leaves the age; the pass goes on counting it for the free slot.
  EXPECT_EQ(ages, (std::vector<int>{2, 3, 4, 5, 6, 7}));
}

TEST_F(Projectiles, AnArrowWithTheLanceAgeIsNotFreed) {
  Playing();
  // The arrow is given the age at which a lance is freed, which shows that the end after four
  // frames applies to the lance kind alone.
  Place(4, 300, 100).age = 5;
  Frame();
  EXPECT_EQ(state.ProjectilePool[4].age, 6);
  EXPECT_EQ(state.ProjectilePool[4].kind, ProjectileKind::kArrow);
}

TEST_F(Projectiles, TheBoundsOfTheFieldAreInside) {
  // The bounds run from -32 to 672 in x and -32 to 512 in y, both ends kept. A nanometre past
  // either edge frees the slot.
  const double kHair = 1e-9;
  const struct {
    double x, y;
    bool kept;
  } cases[] = {
      {672, 100, true},          {672 + kHair, 100, false}, {-32, 100, true},
      {-32 - kHair, 100, false}, {100, 512, true},          {100, 512 + kHair, false},
      {100, -32, true},          {100, -32 - kHair, false}, {-32, -32, true},
      {672, 512, true},          {-1000, 240, false},       {320, 1e9, false},
  };
  Playing(320, 240);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    // The same bounds apply to every live kind, whether the enemy's or the player's.
    for (ProjectileKind kind :
         {ProjectileKind::kEnemyBullet, ProjectileKind::kArrow, ProjectileKind::kLance}) {
      Place(7, c.x, c.y, kind);
      Frame();
      EXPECT_EQ(state.ProjectilePool[7].kind, c.kept ? kind : ProjectileKind::kFree) << "kind " << static_cast<int>(kind);
      // Freeing writes the kind alone.
      EXPECT_EQ(state.ProjectilePool[7].x, c.x);
      EXPECT_EQ(state.ProjectilePool[7].y, c.y);
      // The damage of 1 set by Place survives, so freeing touched only the kind.
      EXPECT_EQ(state.ProjectilePool[7].damage, 1);
    }
  }
}

TEST_F(Projectiles, DrawnTurnedToTheHeadingInSlotOrderAtWholePixels) {
  Playing(320, 400);
  state.ProjectilePool[9] = Projectile{100.9, 50.5, kPi / 2, 0, ProjectileKind::kEnemyBullet, 1, 1};
  state.ProjectilePool[2] = Projectile{-0.5, -10.99, -kPi / 12, 0, ProjectileKind::kArrow, 1, 5};
  state.ProjectilePool[5] = Projectile{600, 300, 0, 0, ProjectileKind::kLance, 1, 8};
  state.ProjectilePool[6] = Projectile{500, 300, 0, 0, static_cast<ProjectileKind>(7), 1, 8};  // not a kind: skipped
  // Slots are drawn in order 2, 5, 9. Positions are truncated toward zero: -0.5 gives 0, -10.99
  // gives -10 and 100.9 gives 100.
  EXPECT_EQ(TurnedPictures(Frame()), (std::vector<Turned>{
                                         {0, -10, -kPi / 12, "./data/allow.bmp"},
                                         {600, 300, 0, "./data/lance.bmp"},
                                         {100, 50, kPi / 2, "./data/bullet.bmp"},
                                     }));
}

TEST_F(Projectiles, MoveAlongTheHeadingAfterThePresent) {
  Playing(320, 400);
  state.ProjectilePool[0] = Projectile{100, 100, 3 * kPi / 4, 10, ProjectileKind::kEnemyBullet, 1, 1};
  const auto calls = Frame();
  // The frame draws before it moves, so the picture is still at 100 while the slot has gone to
  // about 92.93.
  EXPECT_EQ(TurnedPictures(calls)[0].x, 100);
  EXPECT_DOUBLE_EQ(state.ProjectilePool[0].x, 100 + 10 * std::cos(3 * kPi / 4));
  EXPECT_DOUBLE_EQ(state.ProjectilePool[0].y, 100 + 10 * std::sin(3 * kPi / 4));
}

TEST_F(Projectiles, WhilePausedTheyMoveButNeitherAgeNorLeave) {
  Playing(320, 400);
  Frame(kPadX);
  // X toggles the pause; a second press resumes play.
  ASSERT_EQ(state.paused, 1);
  state.ProjectilePool[0] = Projectile{600, 100, 0, 24, ProjectileKind::kArrow, 3, 1};
  state.ProjectilePool[1] = Projectile{148, 100, 0, 0, ProjectileKind::kLance, 5, 8};
  const auto calls = Frames(10);
  EXPECT_EQ(TurnedPictures(calls).size(), 2u) << "still drawn while paused";
  // Ten frames at speed 24 carry the arrow to 840, well past 672, yet it stays live while paused.
  EXPECT_EQ(state.ProjectilePool[0].x, 600 + 240);
  EXPECT_EQ(state.ProjectilePool[0].kind, ProjectileKind::kArrow);
  EXPECT_EQ(state.ProjectilePool[0].age, 3);
  EXPECT_EQ(state.ProjectilePool[1].kind, ProjectileKind::kLance);
  EXPECT_EQ(state.ProjectilePool[1].age, 5);
  // The first frame of play after the pause ages the lance to its end and
  // frees the arrow far outside.
  Frame(kPadX);
  Frame();
  EXPECT_EQ(state.ProjectilePool[0].kind, ProjectileKind::kFree);
  EXPECT_EQ(state.ProjectilePool[1].kind, ProjectileKind::kFree);
}

TEST_F(Projectiles, OnTheGameOverScreenTheyFlyOnUntilTheTitleClearsThem) {
  Playing(320, 400);
  state.scene = Scene::kGameOver;
  state.ProjectilePool[3] = Projectile{600, 100, 0, 24, ProjectileKind::kEnemyBullet, 3, 1};
  const auto calls = Frames(20);
  // The picture shows x after 19 moves of 24, since drawing comes before motion. The bullet is
  // past 672 but neither aged nor freed.
  EXPECT_EQ(TurnedPictures(calls), (std::vector<Turned>{{600 + 19 * 24, 100, 0, "./data/bullet.bmp"}}));
  EXPECT_EQ(state.ProjectilePool[3].kind, ProjectileKind::kEnemyBullet);
  EXPECT_EQ(state.ProjectilePool[3].age, 3);
  Frame(kPadZ);
  EXPECT_EQ(state.scene, Scene::kTitle);
  EXPECT_EQ(state.ProjectilePool[3].kind, ProjectileKind::kFree);
  // Leaving for the title resets the whole slot, x included, unlike ordinary freeing.
  EXPECT_EQ(state.ProjectilePool[3].x, 0);
}

TEST_F(Projectiles, ALongPauseDrawsFarAwayThingsWithoutOverflow) {
  Playing(320, 400);
  Frame(kPadX);
  // These coordinates lie far beyond the int range. The drawn position must keep its sign and land
  // off the field instead of wrapping into it.
  state.ProjectilePool[0] = Projectile{3e12, -3e12, 0, 640, ProjectileKind::kArrow, 1, 99};
  const auto drawn = TurnedPictures(Frame());
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_GT(drawn[0].x, 640);
  EXPECT_LT(drawn[0].y, -32);
}

}  // namespace
