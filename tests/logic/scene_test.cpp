// The scenes and every way between them: the title, a game and its pause, the
// game-over screen, with the resets, the music and the captions of each.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game_frames.h"
#include "shell/run_frame.h"
#include "support/temp_dir.h"

namespace {

using gametest::CallsOf;
using gametest::Drawn;
using gametest::Effects;
using gametest::GameFrames;
using gametest::GlyphsOnRow;
using gametest::Pictures;
using headless::Call;
using headless::Op;
using Glyphs = std::vector<std::pair<int, int>>;

const Glyphs kPauseGlyphs = {{26, 280}, {17, 296}, {25, 312}, {1, 328}, {5, 344}};
const Glyphs kGameOverGlyphs = {{18, 248}, {17, 264}, {19, 280}, {5, 296},
                                {3, 328},  {20, 344}, {5, 360},  {4, 376}};

class Scenes : public GameFrames {
 protected:
  // Every field a new game must reset, and a few it must keep, set to values
  // no game starts with.
  void Dirty() {
    state.lives = 7;
    state.playerX = state.playerY = 5.5;
    state.playerHeading = 1.0;
    state.playerSpeed = 6.0;
    state.chargeFrames = 44;
    state.invincibleTimer = 9;
    state.flashPhase = 3;
    state.score = 12345;
    state.progress = 4321;
    state.progressTimer = 77;
    state.stage = 4;
    state.stageFadeTimer = 30;
    state.skyIndex = 2;
    state.extendCount = 3;
    state.nextExtendScore = 60000;
    for (int& d : state.hudDigits) d = 8;
    for (Enemy& e : state.EnemyPool) e = Enemy{1, 2, 3, 4, 5, 6, 7, 8};
    for (Coin& c : state.CoinPool) c = Coin{1, 2, 3, 4, 1, 5, 6, 7};
    for (Effect& e : state.EffectPool) e = Effect{1, 2, 3, EffectKind::kDefeatRing};
    for (Projectile& p : state.ProjectilePool) p = Projectile{1, 2, 3, 4, ProjectileKind::kArrow, 5, 6};
  }

  // Both new games and the return from the game-over screen set it so.
  void ExpectAngelAtTheStart() {
    EXPECT_EQ(state.lives, 2);
    EXPECT_EQ(state.playerX, 80.0);
    EXPECT_EQ(state.playerY, 240.0);
    EXPECT_EQ(state.playerHeading, 0.0);
    EXPECT_EQ(state.playerSpeed, 0.0);
    EXPECT_EQ(state.chargeFrames, 0);
    EXPECT_EQ(state.invincibleTimer, 0);
  }

  // Every slot free, with the fields that freeing leaves alone as Dirty set them.
  // The effect pass counts every slot's timer on, free ones too, so after a
  // frame of play they read 1 rather than the 0 the clearing wrote.
  void ExpectPoolsCleared(int effectTimer = 0) {
    for (const Enemy& e : state.EnemyPool) {
      EXPECT_EQ(e.x + e.y + e.heading + e.speed, 0.0);
      EXPECT_EQ(e.hp + e.kind + e.age, 0);
      EXPECT_EQ(e.aimHeading, 5.0);
    }
    for (const Coin& c : state.CoinPool) {
      EXPECT_EQ(c.x + c.y, 0.0);
      EXPECT_EQ(c.tier + c.age, 0);
      EXPECT_EQ(c.homing, 1);
      EXPECT_EQ(c.vx + c.vy + c.heading, 18.0);
    }
    for (const Effect& e : state.EffectPool) {
      EXPECT_EQ(e.kind, EffectKind::kNone);
      EXPECT_EQ(e.timer, effectTimer);
      EXPECT_EQ(e.x + e.y, 3.0);
    }
    for (const Projectile& p : state.ProjectilePool) {
      EXPECT_EQ(p.x + p.y + p.heading + p.speed, 0.0);
      EXPECT_EQ(p.kind, ProjectileKind::kFree);
      EXPECT_EQ(p.age, 5);
      EXPECT_EQ(p.damage, 6);
    }
  }

  // From the title to a paused game.
  void StartPaused() {
    StartGame();
    Frame();
    Frame(kPadX);
    ASSERT_EQ(state.paused, 1);
  }
};

TEST_F(Scenes, TheFirstFrameShowsSkyCloudsTitleAndHud) {
  const auto calls = Frame();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0].op, Op::ClearBackBuffer);
  EXPECT_EQ(calls[1].op, Op::FillBox) << "the sky is drawn first";
  EXPECT_EQ(calls[1].ints[4], 0x8080FF);
  EXPECT_EQ(calls[1].ints[2], 640);
  EXPECT_EQ(calls[1].ints[3], 480);

  const auto pictures = Pictures(calls);
  ASSERT_GE(pictures.size(), 21u);
  for (int i = 0; i < kClouds; ++i) {
    EXPECT_EQ(pictures[2 * i], (Drawn{72 * i, 289, "./data/cloud.bmp", 0}));
    EXPECT_EQ(pictures[2 * i + 1], (Drawn{72 * i, 385, "./data/cloud.bmp", 1}));
  }
  EXPECT_EQ(pictures[20], (Drawn{160, 40, "./data/title_rx.bmp", -1}));
  // Only the HUD follows; nothing blinks or plays on the title screen.
  for (std::size_t i = 21; i < pictures.size(); ++i) EXPECT_EQ(pictures[i].y, 0);
  EXPECT_TRUE(Effects(calls).empty());
  EXPECT_TRUE(CallsOf(calls, Op::PlayTune).empty());
}

TEST_F(Scenes, ZPressedStartsAFreshGameWithChimeAndTune) {
  Frame(0);
  // Right before the start: coins move in every scene, so an earlier frame
  // would already have changed what they hold.
  Dirty();
  const auto calls = Frame(kPadZ);
  EXPECT_EQ(state.scene, Scene::kPlay);
  EXPECT_EQ(state.paused, 0);
  ExpectAngelAtTheStart();
  EXPECT_EQ(state.flashPhase, 0);
  EXPECT_EQ(state.score, 0);
  EXPECT_EQ(state.progress, 0);
  EXPECT_EQ(state.progressTimer, 0);
  EXPECT_EQ(state.stage, 0);
  EXPECT_EQ(state.stageFadeTimer, 0);
  EXPECT_EQ(state.skyIndex, 0);
  EXPECT_EQ(state.extendCount, 0);
  EXPECT_EQ(state.nextExtendScore, 10000);
  ExpectPoolsCleared(1);

  EXPECT_EQ(Effects(calls), std::vector<std::string>{"./data/cursor33.wav"});
  const auto tunes = CallsOf(calls, Op::PlayTune);
  ASSERT_EQ(tunes.size(), 1u);
  EXPECT_EQ(tunes[0].file, "./data/quil_town008.mid");
  EXPECT_EQ(tunes[0].ints[0], 0) << "looped";
  // The first frame of play is already drawn as play: no title picture.
  EXPECT_TRUE(Pictures(calls, "./data/title_rx.bmp").empty());
  EXPECT_EQ(Pictures(calls, "./data/heart.bmp").size(), 2u);
}

TEST_F(Scenes, AHeldZDoesNotStartAGame) {
  Frame(kPadZ);  // the sampling before the first frame saw nothing held
  ASSERT_EQ(state.scene, Scene::kPlay) << "a press in the very first frame counts";

  // Back on the title with Z still down from the game: it must be let go.
  state.scene = Scene::kGameOver;
  Frame(kPadZ);
  ASSERT_EQ(state.scene, Scene::kTitle);
  Frames(30, kPadZ);
  EXPECT_EQ(state.scene, Scene::kTitle);
  Frame(0);
  Frame(kPadZ);
  EXPECT_EQ(state.scene, Scene::kPlay);
}

TEST_F(Scenes, TheHeldDirectionChoosesTheStartingProgress) {
  const struct {
    std::uint32_t directions;
    int progress;
  } cases[] = {
      {0, 0},
      {kPadUp, 2000},
      {kPadDown, 4000},
      {kPadLeft, 1000},
      {kPadRight, 3000},
      {kPadUp | kPadDown, 2000},
      {kPadLeft | kPadRight, 1000},
      {kPadDown | kPadLeft, 4000},
      {kPadUp | kPadRight | kPadLeft | kPadDown, 2000},
      {kPadRight | kPadDown, 4000},
      // Keys the game does not use change nothing.
      {kPadC | kPadA | kPadS | kPadD | kPadW | kPadSpace, 0},
  };
  for (const auto& c : cases) {
    state.scene = Scene::kTitle;
    StartGame(c.directions);
    EXPECT_EQ(state.progress, c.progress) << "directions " << c.directions;
  }
}

TEST_F(Scenes, XPausesWithTheCaptionInThatFrameAndXResumes) {
  StartGame();
  auto calls = Frame();
  EXPECT_TRUE(GlyphsOnRow(calls, 240).empty());

  calls = Frame(kPadX);
  EXPECT_EQ(state.paused, 1);
  EXPECT_EQ(GlyphsOnRow(calls, 240), kPauseGlyphs);

  // Held, X does nothing more; the caption stays and the tune plays on.
  calls = Frames(20, kPadX);
  EXPECT_EQ(state.paused, 1);
  EXPECT_EQ(GlyphsOnRow(calls, 240), kPauseGlyphs);
  EXPECT_TRUE(CallsOf(calls, Op::StopTune).empty());

  Frame(0);
  calls = Frame(kPadX);
  EXPECT_EQ(state.paused, 0);
  EXPECT_TRUE(GlyphsOnRow(calls, 240).empty());
  // The resuming frame's press is latched, so it does not pause again.
  Frame(kPadX);
  EXPECT_EQ(state.paused, 0);
}

TEST_F(Scenes, QQuitsAPausedGameToTheTitleLeavingItAsItStood) {
  StartPaused();
  state.score = 4560;
  state.progress = 2500;
  state.stage = 2;
  state.skyIndex = 1;
  state.lives = 1;
  state.ProjectilePool[3].kind = ProjectileKind::kArrow;
  const GameState before = state;

  const auto calls = Frame(kPadQ);
  EXPECT_EQ(state.scene, Scene::kTitle);
  EXPECT_EQ(state.paused, 0);
  EXPECT_EQ(CallsOf(calls, Op::StopTune).size(), 1u);
  EXPECT_EQ(state.score, before.score);
  EXPECT_EQ(state.progress, before.progress);
  EXPECT_EQ(state.stage, before.stage);
  EXPECT_EQ(state.skyIndex, before.skyIndex);
  EXPECT_EQ(state.lives, before.lives);
  EXPECT_EQ(state.ProjectilePool[3].kind, ProjectileKind::kArrow);
  EXPECT_EQ(Pictures(calls, "./data/title_rx.bmp").size(), 1u);
  EXPECT_TRUE(Pictures(calls, "./data/heart.bmp").empty());
  EXPECT_TRUE(GlyphsOnRow(calls, 240).empty());
}

TEST_F(Scenes, PauseEdges) {
  // X and Q pressed together: X wins and the game resumes.
  StartPaused();
  Frame(0);
  Frame(kPadX | kPadQ);
  EXPECT_EQ(state.scene, Scene::kPlay);
  EXPECT_EQ(state.paused, 0);

  // Q held down while pausing is no press: it must be let go and pressed.
  Frame(kPadQ);
  Frame(kPadQ | kPadX);
  ASSERT_EQ(state.paused, 1);
  Frames(10, kPadQ);
  EXPECT_EQ(state.scene, Scene::kPlay);
  EXPECT_EQ(state.paused, 1);
  Frame(0);
  Frame(kPadQ);
  EXPECT_EQ(state.scene, Scene::kTitle);

  // Q in unpaused play does nothing.
  StartGame();
  Frame(0);
  Frame(kPadQ);
  EXPECT_EQ(state.scene, Scene::kPlay);
  EXPECT_EQ(state.paused, 0);
}

TEST_F(Scenes, NoPauseDuringTheDeathFall) {
  StartGame();
  state.lives = -1;
  Frame(0);
  Frame(kPadX);
  EXPECT_EQ(state.paused, 0);
}

TEST_F(Scenes, QuittingAndStartingAgainGivesAFreshGame) {
  StartPaused();
  Frame(kPadQ);
  ASSERT_EQ(state.scene, Scene::kTitle);
  Frame(0);
  Dirty();
  Frame(kPadZ);
  EXPECT_EQ(state.lives, 2);
  EXPECT_EQ(state.score, 0);
  EXPECT_EQ(state.stage, 0);
  EXPECT_EQ(state.skyIndex, 0);
  ExpectPoolsCleared(1);
}

TEST_F(Scenes, TheGameOverScreenShowsItsCaptionUntilZ) {
  StartGame();
  state.scene = Scene::kGameOver;
  auto calls = Frames(5);
  EXPECT_EQ(state.scene, Scene::kGameOver);
  EXPECT_EQ(GlyphsOnRow(calls, 232), kGameOverGlyphs);
  EXPECT_TRUE(Pictures(calls, "./data/heart.bmp").empty());
  EXPECT_TRUE(Pictures(calls, "./data/title_rx.bmp").empty());
}

TEST_F(Scenes, ZHeldWhenTheGameOverScreenBeginsReturnsAtOnce) {
  StartGame();
  Dirty();
  state.scene = Scene::kGameOver;
  state.paused = 0;
  const auto calls = Frame(kPadZ);
  EXPECT_EQ(state.scene, Scene::kTitle);
  EXPECT_EQ(CallsOf(calls, Op::StopTune).size(), 1u);
  EXPECT_TRUE(GlyphsOnRow(calls, 232).empty());
  EXPECT_EQ(Pictures(calls, "./data/title_rx.bmp").size(), 1u);

  // Reset for the next game...
  ExpectAngelAtTheStart();
  EXPECT_EQ(state.progress, 0);
  EXPECT_EQ(state.progressTimer, 0);
  EXPECT_EQ(state.stageFadeTimer, 0);
  ExpectPoolsCleared();
  // ...while the title keeps showing the last game's score and sky.
  EXPECT_EQ(state.score, 12345);
  EXPECT_EQ(state.stage, 4);
  EXPECT_EQ(state.skyIndex, 2);
  EXPECT_EQ(state.nextExtendScore, 60000);
  EXPECT_EQ(state.extendCount, 3);
  EXPECT_EQ(state.flashPhase, 3);
  EXPECT_EQ(CallsOf(calls, Op::FillBox)[0].ints[4], 0x001860) << "night sky on the title";
}

// Only the last lost life offers the score to the record file; every other
// way out of a game leaves the working folder as it was.
TEST_F(Scenes, QuittingEscapingOrClosingNeverWritesTheRecord) {
  namespace fs = std::filesystem;
  const testsupport::TempDir folder;
  const fs::path saved = fs::current_path();
  fs::current_path(folder.path());

  StartPaused();
  state.score = 99999;
  Frame(kPadQ);
  EXPECT_EQ(state.scene, Scene::kTitle);

  StartGame();
  state.score = 99999;
  // Z still held from the start of the game.
  ScriptFrameInput(kPadZ, true, false);
  EXPECT_FALSE(RunFrame(state, assets));

  ScriptFrameInput(kPadZ, false, true);
  EXPECT_FALSE(RunFrame(state, assets));

  fs::current_path(saved);
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

}  // namespace
