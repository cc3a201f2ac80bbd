// The angel's flight: steering from every combination of keys, the move after
// the present, the clamp and its exceptions, and the picture with its cues.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game_frames.h"
#include "player/angel.h"

namespace {

using gametest::CallsOf;
using gametest::Drawn;
using gametest::GameFrames;
using gametest::Pictures;
using headless::Call;
using headless::Op;

constexpr double kPi = 3.14159265;
const std::string kAngel = "./data/angel.bmp";

class Angel : public GameFrames {};

TEST_F(Angel, EveryCombinationOfDirectionKeys) {
  constexpr double kKept = 1.0;  // a heading no key gives
  const struct {
    std::uint32_t keys;
    double heading;
    double speed;
  } cases[] = {
      {0, kKept, 0},
      {kPadRight, 0, 6},
      {kPadLeft, kPi, 6},
      {kPadLeft | kPadRight, 0, 0},
      {kPadDown, kPi / 2, 6},
      {kPadDown | kPadRight, kPi / 4, 6},
      {kPadDown | kPadLeft, 3 * kPi / 4, 6},
      {kPadDown | kPadLeft | kPadRight, 3 * kPi / 4, 6},
      {kPadUp, 3 * kPi / 2, 6},
      {kPadUp | kPadRight, 7 * kPi / 4, 6},
      {kPadUp | kPadLeft, 5 * kPi / 4, 6},
      {kPadUp | kPadLeft | kPadRight, 5 * kPi / 4, 6},
      {kPadUp | kPadDown, 0, 0},
      {kPadUp | kPadDown | kPadRight, 7 * kPi / 4, 6},
      {kPadUp | kPadDown | kPadLeft, 5 * kPi / 4, 6},
      {kPadUp | kPadDown | kPadLeft | kPadRight, 5 * kPi / 4, 6},
  };
  Playing(320, 240);
  for (const auto& c : cases) {
    SCOPED_TRACE("keys " + std::to_string(c.keys));
    state.playerX = 320;
    state.playerY = 240;
    state.playerHeading = kKept;
    state.playerSpeed = 3;
    Frame(c.keys);
    EXPECT_EQ(state.playerHeading, c.heading);
    EXPECT_EQ(state.playerSpeed, c.speed);
    // Moved once, after the present, the full speed along the heading even
    // on a diagonal.
    EXPECT_EQ(state.playerX, 320 + std::cos(c.heading) * c.speed);
    EXPECT_EQ(state.playerY, 240 + std::sin(c.heading) * c.speed);
  }
}

TEST_F(Angel, TheFrameSeesWhereTheLastFrameMovedIt) {
  Playing(100, 100);
  const auto calls = Frame(kPadRight);
  // Drawn where it stood; the move comes after the present.
  EXPECT_EQ(Pictures(calls, kAngel), (std::vector<Drawn>{{84, 84, kAngel, 0}}));
  EXPECT_EQ(state.playerX, 106);
  EXPECT_EQ(Pictures(Frame(kPadRight), kAngel)[0].x, 90);
}

TEST_F(Angel, ClampHoldsTheCentreOnScreen) {
  const struct {
    double x, y;
    int lives;
    double clampedX, clampedY;
  } cases[] = {
      {-0.5, 240, 2, 0, 240},    {-6, -6, 0, 0, 0},      {0, 0, 2, 0, 0},
      {640, 480, 2, 640, 480},   {640.5, 480.5, 2, 640, 480},
      {646, 486, 1, 640, 480},
      // The dead have no floor, but still the other three sides.
      {-3, 600, -1, 0, 600},     {700, -2, -1, 640, 0},
  };
  Playing();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    state.playerX = c.x;
    state.playerY = c.y;
    state.playerSpeed = 0;
    state.lives = c.lives;
    state.invincibleTimer = c.lives < 0 ? 5 : 0;  // a fall under way
    Frame();
    EXPECT_EQ(state.playerX, c.clampedX);
    EXPECT_EQ(state.playerY, c.clampedY);
  }
}

TEST_F(Angel, ADeadAngelFallsOutAtTheBottomAndKeepsFallingOnGameOver) {
  Playing(300, 470);
  state.lives = -1;
  state.invincibleTimer = 1;
  state.playerHeading = kPi / 2;
  state.playerSpeed = 2;
  // Keys steer nothing now.
  Frames(119, kPadUp | kPadLeft);
  EXPECT_EQ(state.scene, Scene::kPlay);
  EXPECT_NEAR(state.playerY, 470 + 2 * 119, 1e-9);
  EXPECT_NEAR(state.playerX, 300, 1e-6);  // pi/2 to eight digits drifts a hair
  Frame();
  EXPECT_EQ(state.scene, Scene::kGameOver);
  const auto calls = Frames(10);
  EXPECT_NEAR(state.playerY, 470 + 2 * 130, 1e-9);
  EXPECT_EQ(Pictures(calls, kAngel), (std::vector<Drawn>{{284, 470 + 2 * 129 - 16, kAngel, 3}}));
}

TEST_F(Angel, APausedAngelDriftsOnAndTheFirstClampPullsItBack) {
  Playing(600, 240);
  Frame(kPadRight | kPadX);
  ASSERT_EQ(state.paused, 1);
  Frames(10);  // no key, yet the heading and speed of the last steered frame
  EXPECT_EQ(state.playerX, 606 + 60);
  Frame(kPadX);  // resumes: that frame runs no play logic, so no clamp
  EXPECT_EQ(state.paused, 0);
  EXPECT_EQ(state.playerX, 672);
  Frame();
  EXPECT_EQ(state.playerX, 640);
}

TEST_F(Angel, NotDrawnOnTheTitleScreen) {
  state.playerX = 80;
  state.playerY = 240;
  EXPECT_TRUE(Pictures(Frame(), kAngel).empty());
}

// What one call of the drawing step draws and tints, for one state.
struct Look {
  std::vector<std::vector<int>> tints;  // every SetTint, in order
  int tile;                             // -1: not drawn
};

TEST_F(Angel, PictureTileTintAndBlink) {
  const struct {
    const char* what;
    Scene scene;
    int lives, flashPhase, chargeFrames, invincibleTimer;
    Look look;
  } cases[] = {
      {"flying", Scene::kPlay, 2, 0, 0, 0, {{{255, 255, 255}}, 0}},
      {"charging", Scene::kPlay, 2, 0, 1, 0, {{{255, 255, 255}}, 4}},
      {"below the first level", Scene::kPlay, 2, 0, 29, 0, {{{255, 255, 255}}, 4}},
      {"green", Scene::kPlay, 2, 0, 30, 0, {{{0, 255, 0}, {255, 255, 255}}, 4}},
      {"blue", Scene::kPlay, 2, 0, 60, 0, {{{0, 255, 0}, {0, 0, 255}, {255, 255, 255}}, 4}},
      {"red", Scene::kPlay, 0, 0, 90, 0,
       {{{0, 255, 0}, {0, 0, 255}, {255, 0, 0}, {255, 255, 255}}, 4}},
      {"no flash off phase 0", Scene::kPlay, 2, 1, 90, 0, {{{255, 255, 255}}, 4}},
      {"no flash on phase 4", Scene::kPlay, 2, 4, 90, 0, {{{255, 255, 255}}, 4}},
      {"invincible, shown", Scene::kPlay, 1, 0, 0, 1, {{{255, 255, 255}}, 0}},
      {"invincible, hidden", Scene::kPlay, 1, 0, 0, 3, {{{255, 255, 255}}, -1}},
      {"hidden, tint still reset", Scene::kPlay, 1, 0, 45, 120,
       {{{0, 255, 0}, {255, 255, 255}}, -1}},
      {"charging, shown", Scene::kPlay, 1, 0, 45, 119, {{{0, 255, 0}, {255, 255, 255}}, 4}},
      {"falling, never blinks", Scene::kPlay, -1, 0, 90, 3, {{{255, 255, 255}}, 3}},
      {"game over", Scene::kGameOver, -1, 0, 0, 0, {{{255, 255, 255}}, 3}},
      // Only a hand-made state reaches this one; the game-over rule wins.
      {"game over, lives left", Scene::kGameOver, 2, 0, 0, 3, {{{255, 255, 255}}, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    state.scene = c.scene;
    state.lives = c.lives;
    state.flashPhase = c.flashPhase;
    state.chargeFrames = c.chargeFrames;
    state.invincibleTimer = c.invincibleTimer;
    state.playerX = 100.9;
    state.playerY = -0.9;
    headless::TakeCalls();
    DrawAngel(state, assets);
    const auto calls = headless::TakeCalls();
    std::vector<std::vector<int>> tints;
    for (const Call& t : CallsOf(calls, Op::SetTint)) {
      tints.push_back({t.ints[0], t.ints[1], t.ints[2]});
    }
    EXPECT_EQ(tints, c.look.tints);
    const auto drawn = Pictures(calls, kAngel);
    if (c.look.tile < 0) {
      EXPECT_TRUE(drawn.empty());
    } else {
      // Truncated towards zero, so -0.9 is drawn as 0.
      EXPECT_EQ(drawn, (std::vector<Drawn>{{84, -16, kAngel, c.look.tile}}));
      // The tint applies to the angel alone: reset right after it.
      EXPECT_EQ(calls.back().op, Op::SetTint);
    }
  }
}

TEST_F(Angel, TheChargeFlashShowsOnOneFrameInFiveFromThirtyFrames) {
  Playing();
  std::vector<int> greenFrames;
  for (int held = 1; held <= 45; ++held) {
    const auto calls = Frame(kPadZ);
    ASSERT_EQ(state.chargeFrames, held);
    for (const Call& t : CallsOf(calls, Op::SetTint)) {
      if (t.ints[0] == 0 && t.ints[1] == 255) greenFrames.push_back(held);
    }
  }
  // The phase steps once per frame of play, before the drawing, from 0 at the
  // start: the frame after the start draws with phase 1, so the frame with n
  // frames held draws with phase (n + 1) mod 5.
  EXPECT_EQ(greenFrames, (std::vector<int>{34, 39, 44}));
}

}  // namespace
