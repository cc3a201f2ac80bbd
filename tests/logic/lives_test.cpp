// Enemy bullets against the angel: the strict hit square, one life per hit,
// the blinking invincibility, and the last hit from the record file to the
// game-over screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game_frames.h"
#include "record_text.h"
#include "support/files.h"

namespace {

using gametest::CallsOf;
using gametest::Effects;
using gametest::GameFrames;
using gametest::Pictures;
using headless::Call;
using headless::Op;

constexpr double kPi = 3.14159265;
const std::string kLifeLost = "./data/puu08.wav";
const std::string kLastLife = "./data/puu46.wav";
const std::string kJingle = "./data/quil_jingle001.mid";
using testsupport::kRecordName;

class Lives : public GameFrames {
 protected:
  // An enemy bullet standing still at (x, y), so it stays wherever it is put.
  void Bullet(int slot, double x, double y) {
    state.ProjectilePool[slot] = Projectile{x, y, 0, 0, ProjectileKind::kEnemyBullet, 1, 1};
  }

  std::string RecordFile() const {
    return testsupport::Slurp(workDir.File(kRecordName));
  }
};

TEST_F(Lives, OnlyABulletStrictlyInsideTheSixteenPixelSquareHits) {
  const struct {
    double dx, dy;
    bool hits;
  } cases[] = {
      {0, 0, true},     {7.9, 0, true},   {-7.9, 0, true}, {0, 7.9, true},
      {0, -7.9, true},  {7.9, -7.9, true}, {8, 0, false},  {-8, 0, false},
      {0, 8, false},    {0, -8, false},   {8, 8, false},   {7.9, 8, false},
      {-8, -7.9, false}, {20, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
    state.scene = Scene::kTitle;
    Playing(300.5, 200.25);
    Bullet(40, 300.5 + c.dx, 200.25 + c.dy);
    const auto calls = Frame();
    EXPECT_EQ(state.lives, c.hits ? 1 : 2);
    EXPECT_EQ(state.invincibleTimer, c.hits ? 1 : 0);
    EXPECT_EQ(Effects(calls), c.hits ? std::vector<std::string>{kLifeLost}
                                     : std::vector<std::string>{});
    // A bullet that hits is not used up.
    EXPECT_EQ(state.ProjectilePool[40].kind, ProjectileKind::kEnemyBullet);
  }
}

TEST_F(Lives, SeveralBulletsInOneFrameCostOneLife) {
  Playing(300, 200);
  for (int slot : {3, 4, 200, 511}) Bullet(slot, 300 + slot % 5, 200);
  const auto calls = Frame();
  EXPECT_EQ(state.lives, 1);
  EXPECT_EQ(Effects(calls), std::vector<std::string>{kLifeLost});
}

TEST_F(Lives, TheHitSeesThePositionBeforeThisFramesClamp) {
  // Drifted 6 pixels off the left edge: a bullet 4 pixels further out hits,
  // though the clamp later in the frame puts the angel 10 pixels from it.
  Playing(-6, 200);
  Bullet(0, -10, 200);
  Frame();
  EXPECT_EQ(state.lives, 1);
  EXPECT_EQ(state.playerX, 0);
}

TEST_F(Lives, InvincibleFor119FramesThenHitAgainByTheSameBullet) {
  Playing(300, 200);
  Bullet(0, 300, 200);
  Frame();
  ASSERT_EQ(state.lives, 1);
  for (int after = 1; after <= 119; ++after) {
    const auto calls = Frame();
    ASSERT_EQ(state.lives, 1) << after << " frames after the hit";
    ASSERT_EQ(state.invincibleTimer, after + 1);
    ASSERT_TRUE(Effects(calls).empty());
  }
  const auto calls = Frame();
  EXPECT_EQ(state.lives, 0);
  EXPECT_EQ(state.invincibleTimer, 1);
  EXPECT_EQ(Effects(calls), std::vector<std::string>{kLifeLost});
}

TEST_F(Lives, TheInvincibleAngelIsHiddenOnEveryThirdFrame) {
  Playing(300, 200);
  Bullet(0, 300, 200);
  std::vector<int> hidden;
  for (int frame = 0; frame < 125; ++frame) {
    // The bullet goes after its hit, or it would hit again when the timer ends.
    if (Pictures(Frame(), "./data/angel.bmp").empty()) hidden.push_back(frame);
    if (frame == 0) state.ProjectilePool[0].kind = ProjectileKind::kFree;
  }
  // Hit in frame 0 (timer 1); the timer reads n + 1 in frame n and the angel
  // hides on 3, 6, ..., 120.
  std::vector<int> expected;
  for (int timer = 3; timer <= 120; timer += 3) expected.push_back(timer - 1);
  EXPECT_EQ(hidden, expected);
  EXPECT_EQ(state.invincibleTimer, 0);
}

TEST_F(Lives, APauseFreezesTheTimerAndTheBlink) {
  Playing(300, 200);
  Bullet(0, 300, 200);
  Frame();
  state.ProjectilePool[0].kind = ProjectileKind::kFree;
  Frame();
  Frame(kPadX);  // timer 3: hidden, and paused
  ASSERT_EQ(state.paused, 1);
  for (int frame = 0; frame < 10; ++frame) {
    EXPECT_TRUE(Pictures(Frame(), "./data/angel.bmp").empty());
    EXPECT_EQ(state.invincibleTimer, 3);
  }
}

TEST_F(Lives, TheLastLifeRecordsTheScoreAndTheAngelFallsUntilGameOver) {
  Playing(300, 100);
  state.lives = 0;
  state.score = 4560;
  state.chargeFrames = 12;
  Bullet(0, 300, 100);
  auto calls = Frame(kPadRight);
  EXPECT_EQ(state.lives, -1);
  EXPECT_EQ(state.invincibleTimer, 1);
  EXPECT_EQ(state.playerHeading, kPi / 2);
  EXPECT_EQ(state.playerSpeed, 2);
  EXPECT_EQ(Effects(calls), std::vector<std::string>{kLastLife});
  const auto tunes = CallsOf(calls, Op::PlayTune);
  ASSERT_EQ(tunes.size(), 1u);
  EXPECT_EQ(tunes[0].file, kJingle);
  EXPECT_EQ(tunes[0].ints[0], 1) << "played once";
  // Written in that very frame, with the score as it stood.
  EXPECT_NE(RecordFile().find("4560"), std::string::npos);
  // Drawn falling from the frame of the hit on.
  EXPECT_EQ(Pictures(calls, "./data/angel.bmp")[0].tile, 3);

  // Keys steer nothing, Z neither charges nor fires, X does not pause.
  for (int frame = 1; frame < 120; ++frame) {
    calls = Frame(frame % 2 ? kPadUp | kPadZ | kPadX : kPadLeft);
    ASSERT_EQ(state.scene, Scene::kPlay) << frame;
    ASSERT_TRUE(Effects(calls).empty());
    EXPECT_EQ(state.chargeFrames, 12);
    EXPECT_EQ(state.paused, 0);
  }
  EXPECT_NEAR(state.playerY, 100 + 2 * 120, 1e-6);
  Frame();
  EXPECT_EQ(state.scene, Scene::kGameOver) << "120 frames after the hit";
  EXPECT_EQ(state.invincibleTimer, 0);
  EXPECT_EQ(state.lives, -1);
  for (const Projectile& p : state.ProjectilePool) EXPECT_NE(p.kind, ProjectileKind::kArrow) << "fired while dead";
}

TEST_F(Lives, ABulletOnTheFallenAngelInTheLastFrameTakesLivesToMinusTwo) {
  Playing(300, 100);
  state.lives = 0;
  Bullet(0, 300, 100);
  Frame();
  state.ProjectilePool[0].kind = ProjectileKind::kFree;
  const std::string record = RecordFile();
  Frames(119);
  ASSERT_EQ(state.scene, Scene::kPlay);
  // Where the angel stands in the frame the fall ends.
  Bullet(9, state.playerX, state.playerY);
  const auto calls = Frame();
  EXPECT_EQ(state.scene, Scene::kGameOver);
  EXPECT_EQ(state.lives, -2);
  EXPECT_EQ(Effects(calls), std::vector<std::string>{kLifeLost});
  EXPECT_TRUE(CallsOf(calls, Op::PlayTune).empty());
  EXPECT_EQ(RecordFile(), record);
  // Still the fallen angel on the game-over screen, with its caption.
  EXPECT_EQ(Pictures(calls, "./data/angel.bmp")[0].tile, 3);
}

TEST_F(Lives, ALowerScoreLeavesTheRecordAlone) {
  {
    std::ofstream(workDir.File(kRecordName), std::ios::binary) << testsupport::RecordText(9000);
  }
  const std::string before = RecordFile();
  Playing(300, 100);
  state.lives = 0;
  state.score = 8990;
  Bullet(0, 300, 100);
  Frame();
  EXPECT_EQ(state.lives, -1);
  EXPECT_EQ(RecordFile(), before);
}

}  // namespace
