// The weapon: how long Z was held picks the shot, each band's projectiles and
// sound, the level sounds, and how pauses, deaths and a full pool bend it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game_frames.h"

namespace {

using gametest::Effects;
using gametest::GameFrames;
using gametest::Turned;
using gametest::TurnedPictures;

constexpr double kPi = 3.14159265;
const std::string kTapSound = "./data/push28.wav";
const std::string kLanceSound = "./data/puu39.wav";
const std::string kSpreadSound = "./data/pyoro21.wav";
const std::string kBeamSound = "./data/puu51.wav";
const std::string kLevelSound = "./data/puu21.wav";
const std::string kArrow = "./data/allow.bmp";
const std::string kLance = "./data/lance.bmp";

// A projectile as it was made: where, which way, how fast, what it is.
struct Made {
  double x, y, heading, speed;
  ProjectileKind kind;
  int damage;
};

class Charge : public GameFrames {
 protected:
  // Holds Z for `frames` frames from a standstill, then lets go; the calls of
  // the release frame.
  std::vector<headless::Call> HoldAndRelease(int frames) {
    Frames(frames, kPadZ);
    EXPECT_EQ(state.chargeFrames, frames);
    return Frame(0);
  }

  // The live slots from 0 up, as they were made: every projectile of the
  // release frame has aged once and moved once since.
  std::vector<Made> LiveAsMade() const {
    std::vector<Made> made;
    for (const Projectile& p : state.ProjectilePool) {
      if (p.kind == ProjectileKind::kFree) break;
      EXPECT_EQ(p.age, 2);
      made.push_back({p.x - std::cos(p.heading) * p.speed, p.y - std::sin(p.heading) * p.speed,
                      p.heading, p.speed, p.kind, p.damage});
    }
    return made;
  }
};

void ExpectMade(const std::vector<Made>& got, const std::vector<Made>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("slot " + std::to_string(i));
    EXPECT_NEAR(got[i].x, want[i].x, 1e-9);
    EXPECT_NEAR(got[i].y, want[i].y, 1e-9);
    EXPECT_EQ(got[i].heading, want[i].heading);
    EXPECT_EQ(got[i].speed, want[i].speed);
    EXPECT_EQ(got[i].kind, want[i].kind);
    EXPECT_EQ(got[i].damage, want[i].damage);
  }
}

std::vector<Made> SpreadFrom(double x, double y) {
  std::vector<Made> made;
  for (int i = -2; i <= 2; ++i) made.push_back({x, y, i * kPi / 24, 24, ProjectileKind::kArrow, 5});
  return made;
}

TEST_F(Charge, TheBandFollowsTheFramesHeld) {
  // The angel stands at a fraction of a pixel: shots start from the whole
  // pixel, truncated.
  const struct {
    int held;
    std::string sound;
    std::vector<Made> made;
  } cases[] = {
      {1, kTapSound, {{200, 100, 0, 24, ProjectileKind::kArrow, 1}}},
      {29, kTapSound, {{200, 100, 0, 24, ProjectileKind::kArrow, 1}}},
      {30, kLanceSound, {{248, 100, 0, 0, ProjectileKind::kLance, 8}}},
      {59, kLanceSound, {{248, 100, 0, 0, ProjectileKind::kLance, 8}}},
      {60, kSpreadSound, SpreadFrom(200, 100)},
      {90, kSpreadSound, SpreadFrom(200, 100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("held " + std::to_string(c.held));
    state.scene = Scene::kTitle;  // a fresh game for each case
    Playing(200.75, 100.5);
    const auto calls = HoldAndRelease(c.held);
    EXPECT_EQ(Effects(calls), std::vector<std::string>{c.sound});
    EXPECT_EQ(state.chargeFrames, 0);
    ExpectMade(LiveAsMade(), c.made);
    // Drawn where they were made, before they first move.
    const auto drawn = TurnedPictures(calls);
    ASSERT_EQ(drawn.size(), c.made.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      EXPECT_EQ(drawn[i], (Turned{static_cast<int>(c.made[i].x), 100, c.made[i].heading,
                                  c.made[i].kind == ProjectileKind::kLance ? kLance : kArrow}));
    }
  }
}

TEST_F(Charge, NinetyOneFramesFireTheBeamAcrossTheScreen) {
  Playing(200.75, 100.5);
  const auto calls = HoldAndRelease(91);
  EXPECT_EQ(Effects(calls), std::vector<std::string>{kBeamSound});
  // Sixty arrows 12 pixels apart from the angel on; those made beyond x = 672
  // are freed by the culling of the frame that made them, after their one
  // chance to hit, so they are never drawn.
  std::vector<Made> kept;
  for (int j = 0; 200 + 12 * j <= 672; ++j) kept.push_back({200.0 + 12 * j, 100, 0, 640, ProjectileKind::kArrow, 99});
  ASSERT_EQ(kept.size(), 40u);
  ExpectMade(LiveAsMade(), kept);
  EXPECT_EQ(TurnedPictures(calls).size(), 40u);
  EXPECT_EQ(TurnedPictures(calls).back(), (Turned{668, 100, 0, kArrow}));

  // Next frame they stand 640 further on, and all but those made within 32
  // pixels of the left edge are gone.
  Frame();
  for (const Projectile& p : state.ProjectilePool) EXPECT_EQ(p.kind, ProjectileKind::kFree);
}

TEST_F(Charge, TheBeamFromTheLeftEdgeLastsOneFrameMore) {
  Playing(0, 100);
  HoldAndRelease(91);
  Frame();
  // Made at 0, 12, 24, ...: after one move of 640 those made at 0, 12 and 24
  // still lie within 672.
  int live = 0;
  for (const Projectile& p : state.ProjectilePool) live += p.kind != ProjectileKind::kFree ? 1 : 0;
  EXPECT_EQ(live, 3);
  Frame();
  for (const Projectile& p : state.ProjectilePool) EXPECT_EQ(p.kind, ProjectileKind::kFree);
}

TEST_F(Charge, TheStartingPressFiresATapWhenReleased) {
  StartGame();
  const auto calls = Frame(0);
  EXPECT_EQ(Effects(calls), std::vector<std::string>{kTapSound});
  EXPECT_EQ(state.ProjectilePool[0].kind, ProjectileKind::kArrow);
  EXPECT_EQ(state.ProjectilePool[0].x, 80 + 24);
}

TEST_F(Charge, TheLevelSoundAtThirtySixtyAndNinety) {
  Playing();
  std::vector<int> soundedAt;
  for (int held = 1; held <= 120; ++held) {
    for (const std::string& s : Effects(Frame(kPadZ))) {
      if (s == kLevelSound) soundedAt.push_back(held);
    }
  }
  EXPECT_EQ(soundedAt, (std::vector<int>{30, 60, 90}));
}

TEST_F(Charge, ACountFrozenOnALevelByTheLastHitSoundsEveryFrameOfTheFall) {
  for (int level : {30, 60, 90}) {
    SCOPED_TRACE(level);
    Playing();
    Frames(level - 1, kPadZ);
    // The last life is lost in the frame the count reaches the level.
    state.lives = 0;
    state.ProjectilePool[0] = Projectile{320, 240, 0, 0, ProjectileKind::kEnemyBullet, 1, 1};
    // The hit frame, the 119 frames of the fall, and the frame that ends it
    // (its sound comes before the step that shows the game-over screen).
    int sounded = 0;
    for (int frame = 0; frame < 121; ++frame) {
      for (const std::string& s : Effects(Frame(kPadZ))) sounded += s == kLevelSound ? 1 : 0;
      EXPECT_EQ(state.chargeFrames, level);
    }
    EXPECT_EQ(state.scene, Scene::kGameOver);
    EXPECT_EQ(sounded, 121);
    // On the game-over screen the play logic, and the sound with it, stops;
    // a held Z leaves the screen at once.
    Frame(0);
    EXPECT_TRUE(Effects(Frame(0)).empty());
    Frame(kPadZ);
    ASSERT_EQ(state.scene, Scene::kTitle);
  }
}

TEST_F(Charge, AReleaseDuringAPauseIsNeverSeen) {
  Playing();
  Frames(40, kPadZ);
  Frame(kPadZ | kPadX);  // 41 frames held, paused
  ASSERT_EQ(state.paused, 1);
  EXPECT_EQ(state.chargeFrames, 41);
  const auto released = Frames(20, 0);
  EXPECT_TRUE(Effects(released).empty());
  EXPECT_EQ(state.ProjectilePool[0].kind, ProjectileKind::kFree);
  Frame(kPadX);  // resume
  EXPECT_EQ(state.chargeFrames, 41);
  EXPECT_EQ(state.ProjectilePool[0].kind, ProjectileKind::kFree);
}

TEST_F(Charge, TheCountCarriesOverAPauseIntoTheNextRelease) {
  Playing(100, 100);
  Frames(50, kPadZ);
  Frame(kPadZ | kPadX);  // 51
  Frames(10, 0);         // released while paused: unseen
  Frame(kPadX);          // resumed, Z up since before
  Frames(15, kPadZ);     // 66
  const auto calls = Frame(0);
  EXPECT_EQ(Effects(calls), std::vector<std::string>{kSpreadSound});
}

TEST_F(Charge, ReleasingZAndPressingXInOneFrameFiresAndPauses) {
  Playing();
  Frames(10, kPadZ);
  const auto calls = Frame(kPadX);
  EXPECT_EQ(state.paused, 1);
  EXPECT_EQ(Effects(calls), std::vector<std::string>{kTapSound});
  EXPECT_EQ(state.ProjectilePool[0].kind, ProjectileKind::kArrow);
}

TEST_F(Charge, AHitOrDeathDoesNotResetTheCount) {
  Playing();
  Frames(45, kPadZ);
  state.ProjectilePool[5] = Projectile{320, 240, 0, 0, ProjectileKind::kEnemyBullet, 1, 1};
  Frame(kPadZ);
  EXPECT_EQ(state.lives, 1);
  EXPECT_EQ(state.chargeFrames, 46);
}

TEST_F(Charge, EachProjectileOfAVolleyTakesTheFirstFreeSlot) {
  Playing(200, 100);
  // Every slot taken but 3, 100 and 511.
  for (Projectile& p : state.ProjectilePool) p = Projectile{320, 0, kPi / 2, 0, ProjectileKind::kEnemyBullet, 1, 1};
  for (int slot : {3, 100, 511}) state.ProjectilePool[slot].kind = ProjectileKind::kFree;
  HoldAndRelease(91);
  // The first three arrows take 3, 100 and 511; then the pool is full and
  // each further arrow overwrites slot 0: only the last arrow survives there.
  EXPECT_EQ(state.ProjectilePool[3].kind, ProjectileKind::kArrow);
  EXPECT_NEAR(state.ProjectilePool[3].x, 200 + 640, 1e-9);
  EXPECT_EQ(state.ProjectilePool[100].kind, ProjectileKind::kArrow);
  EXPECT_NEAR(state.ProjectilePool[100].x, 212 + 640, 1e-9);
  // Slots made beyond 672 are freed by that frame's culling.
  EXPECT_EQ(state.ProjectilePool[511].kind, ProjectileKind::kArrow);
  EXPECT_NEAR(state.ProjectilePool[511].x, 224 + 640, 1e-9);
  EXPECT_EQ(state.ProjectilePool[0].kind, ProjectileKind::kFree) << "the last arrow, made at 908, was culled";
  EXPECT_EQ(state.ProjectilePool[0].x, 908);
  EXPECT_EQ(state.ProjectilePool[1].kind, ProjectileKind::kEnemyBullet);
}

TEST_F(Charge, ABeamIntoAFullPoolLeavesOnlyItsLastArrow) {
  Playing(100, 100);
  for (Projectile& p : state.ProjectilePool) p = Projectile{320, 0, kPi / 2, 0, ProjectileKind::kEnemyBullet, 1, 1};
  const auto calls = HoldAndRelease(91);
  // The last arrow (made at 100 + 708 = 808) overwrote slot 0 and was culled at
  // once; nothing else of the beam exists.
  EXPECT_EQ(state.ProjectilePool[0].kind, ProjectileKind::kFree);
  EXPECT_EQ(state.ProjectilePool[0].damage, 99);
  for (int slot = 1; slot < kProjectileSlots; ++slot) {
    EXPECT_EQ(state.ProjectilePool[slot].kind, ProjectileKind::kEnemyBullet) << slot;
  }
  EXPECT_EQ(Effects(calls), std::vector<std::string>{kBeamSound});
}

}  // namespace
