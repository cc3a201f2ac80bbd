// Extra lives over whole frames: the thresholds the score must pass, one life
// per frame at most, the frames in which the check runs, and the blinking
// caption that follows each extra life.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "game_frames.h"

namespace {

using gametest::CallsOf;
using gametest::Effects;
using gametest::GameFrames;
using gametest::GlyphsOnRow;
using gametest::Pictures;
using headless::Call;
using headless::Op;

const std::string kExtendSound = "./data/power34.wav";
const std::string kCharSheet = "./data/char.bmp";
using Glyphs = std::vector<std::pair<int, int>>;
const Glyphs kExtendGlyphs = {{5, 272}, {27, 288}, {28, 304}, {5, 320}, {23, 336}, {29, 352}};
constexpr int kExtendRow = 160;

int ExtendSounds(const std::vector<Call>& calls) {
  const auto sounds = Effects(calls);
  return static_cast<int>(std::count(sounds.begin(), sounds.end(), kExtendSound));
}

class Extends : public GameFrames {
 protected:
  int Markers() const {
    return static_cast<int>(std::count_if(std::begin(state.EffectPool), std::end(state.EffectPool),
                                          [](const Effect& fx) { return fx.kind == EffectKind::kExtendMarker; }));
  }
  // A coin of this tier lying on the angel, collected in the next frame of play.
  void CoinOnAngel(int tier) {
    state.CoinPool[50] = Coin{state.playerX, state.playerY, tier, 0, 0, 0, 0, 0};
  }
  // From play, the last life lost: the next 120 frames are the fall.
  void LoseTheLastLife() {
    state.lives = 0;
    state.ProjectilePool[0] = Projectile{state.playerX, state.playerY, 0, 0, ProjectileKind::kEnemyBullet, 1, 1};
    Frame();
    state.ProjectilePool[0].kind = ProjectileKind::kFree;
    ASSERT_EQ(state.lives, -1);
  }
};

TEST_F(Extends, AScoreOfExactlyTenThousandBuysNothingAndTheNextCoinBuysALife) {
  const struct {
    int tier;
    int points;
  } coins[] = {{1, 100}, {2, 50}, {3, 10}};
  for (const auto& c : coins) {
    SCOPED_TRACE("tier " + std::to_string(c.tier));
    state.scene = Scene::kTitle;
    Playing(320, 240);
    state.score = 10000 - c.points;
    CoinOnAngel(c.tier);
    auto calls = Frame();
    ASSERT_EQ(state.score, 10000);
    EXPECT_EQ(state.lives, 2);
    EXPECT_EQ(ExtendSounds(calls), 0);
    EXPECT_EQ(Markers(), 0);
    EXPECT_EQ(state.nextExtendScore, 10000);
    EXPECT_EQ(state.extendCount, 0);
    // Standing at the threshold, later frames buy nothing either.
    calls = Frames(3);
    EXPECT_EQ(state.lives, 2);

    CoinOnAngel(c.tier);
    calls = Frame();
    ASSERT_EQ(state.score, 10000 + c.points);
    EXPECT_EQ(state.lives, 3);
    EXPECT_EQ(ExtendSounds(calls), 1);
    EXPECT_EQ(Markers(), 1);
    EXPECT_EQ(state.nextExtendScore, 30000);
    EXPECT_EQ(state.extendCount, 1);
    calls = Frame();
    EXPECT_EQ(state.lives, 3);
    EXPECT_EQ(ExtendSounds(calls), 0);
  }
}

TEST_F(Extends, EachThresholdIsTenThousandFurtherThanTheGapBefore) {
  const struct {
    int threshold;
    int next;
  } steps[] = {
      {10000, 30000},   {30000, 60000},   {60000, 100000},
      {100000, 150000}, {150000, 210000}, {210000, 280000},
  };
  Playing(320, 240);
  int count = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE("threshold " + std::to_string(s.threshold));
    ASSERT_EQ(state.nextExtendScore, s.threshold);
    state.score = s.threshold;
    auto calls = Frame();
    EXPECT_EQ(state.lives, 2 + count);
    EXPECT_EQ(ExtendSounds(calls), 0);
    state.score = s.threshold + 1;
    calls = Frame();
    ++count;
    EXPECT_EQ(state.lives, 2 + count) << "no upper limit";
    EXPECT_EQ(ExtendSounds(calls), 1);
    EXPECT_EQ(state.nextExtendScore, s.next);
    EXPECT_EQ(state.extendCount, count);
  }
}

TEST_F(Extends, AScorePastSeveralThresholdsPaysOneLifePerFrame) {
  const struct {
    int score;
    std::vector<int> nexts;  // the threshold after each frame
  } cases[] = {
      {35000, {30000, 60000, 60000, 60000}},
      {100001, {30000, 60000, 100000, 150000, 150000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("score " + std::to_string(c.score));
    state.scene = Scene::kTitle;
    Playing(320, 240);
    state.score = c.score;
    int lives = 2;
    for (std::size_t f = 0; f < c.nexts.size(); ++f) {
      SCOPED_TRACE("frame " + std::to_string(f + 1));
      const int before = state.nextExtendScore;
      const auto calls = Frame();
      const bool paid = c.nexts[f] != before;
      if (paid) ++lives;
      EXPECT_EQ(state.nextExtendScore, c.nexts[f]);
      EXPECT_EQ(state.lives, lives);
      EXPECT_EQ(ExtendSounds(calls), paid ? 1 : 0);
    }
    EXPECT_EQ(Markers(), lives - 2);
  }
}

TEST_F(Extends, LivesAreStillBoughtDuringTheFallAfterTheLastHit) {
  Playing(320, 200);
  state.score = 9990;
  LoseTheLastLife();
  Frames(10);
  state.score = 10001;  // no coin can be collected now; a score set before counts
  const auto calls = Frame();
  EXPECT_EQ(state.lives, 0);
  EXPECT_EQ(ExtendSounds(calls), 1);
  EXPECT_EQ(Markers(), 1);
  EXPECT_EQ(state.nextExtendScore, 30000);
  EXPECT_EQ(state.extendCount, 1);
}

TEST_F(Extends, APausedGameBuysItsLifeInTheFirstFrameOfPlayAfterTheResume) {
  Playing(320, 240);
  Frame(kPadX);
  ASSERT_EQ(state.paused, 1);
  state.score = 10001;
  for (int frame = 0; frame < 5; ++frame) EXPECT_EQ(ExtendSounds(Frame()), 0);
  // The frame of the resume runs no play either.
  EXPECT_EQ(ExtendSounds(Frame(kPadX)), 0);
  EXPECT_EQ(state.paused, 0);
  EXPECT_EQ(state.lives, 2);
  EXPECT_EQ(ExtendSounds(Frame()), 1);
  EXPECT_EQ(state.lives, 3);
}

TEST_F(Extends, NoLifeIsBoughtOnTheGameOverScreenOrTheTitle) {
  Playing(320, 100);
  LoseTheLastLife();
  Frames(120);
  ASSERT_EQ(state.scene, Scene::kGameOver);
  state.score = 10001;
  for (int frame = 0; frame < 10; ++frame) EXPECT_EQ(ExtendSounds(Frame()), 0);
  EXPECT_EQ(state.lives, -1);

  Frame(kPadZ);
  ASSERT_EQ(state.scene, Scene::kTitle);
  ASSERT_EQ(state.score, 10001);
  ASSERT_EQ(state.nextExtendScore, 10000);
  for (int frame = 0; frame < 10; ++frame) EXPECT_EQ(ExtendSounds(Frame()), 0);
  EXPECT_EQ(state.lives, 2);
  EXPECT_EQ(state.extendCount, 0);
}

class ExtendCaption : public GameFrames {};

TEST_F(ExtendCaption, BlinksInEightyOfTheMarkersHundredAndTwentyFrames) {
  Playing(320, 240);
  state.score = 10001;
  std::vector<int> shownIn;
  for (int frame = 1; frame <= 130; ++frame) {
    const auto calls = Frame();
    const Glyphs row = GlyphsOnRow(calls, kExtendRow);
    if (!row.empty()) {
      shownIn.push_back(frame);
      EXPECT_EQ(row, kExtendGlyphs) << "frame " << frame;
    }
    // The marker draws nothing of its own.
    EXPECT_TRUE(CallsOf(calls, Op::FillDisc).empty());
    EXPECT_TRUE(Pictures(calls, "./data/score.bmp").empty());
  }
  // Shown in the frame of the extra life, hidden in the next, then two
  // frames on and one off, to the end of the marker's life.
  ASSERT_EQ(shownIn.size(), 80u);
  EXPECT_EQ(std::vector<int>(shownIn.begin(), shownIn.begin() + 6),
            (std::vector<int>{1, 3, 4, 6, 7, 9}));
  for (const int frame : shownIn) EXPECT_NE(frame % 3, 2) << frame;
  EXPECT_EQ(shownIn.back(), 120);
  for (const Effect& fx : state.EffectPool) EXPECT_EQ(fx.kind, EffectKind::kNone);
}

TEST_F(ExtendCaption, IsDrawnOverTheProjectilesAndUnderThePauseCaptionAndTheHud) {
  Playing(320, 240);
  state.ProjectilePool[3] = Projectile{560, 60, 0, 0, ProjectileKind::kArrow, 1, 1};
  state.score = 10001;
  // Pausing and buying the life in one frame: both captions show.
  const auto calls = Frame(kPadX);
  ASSERT_EQ(state.paused, 1);
  std::vector<std::size_t> arrows, extend, pause, hud;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Call& c = calls[i];
    if (c.file == "./data/allow.bmp") arrows.push_back(i);
    if (c.op != Op::DrawPicture || c.file != kCharSheet) continue;
    if (c.ints[1] == kExtendRow) extend.push_back(i);
    if (c.ints[1] == 240) pause.push_back(i);
    if (c.ints[1] == 0) hud.push_back(i);
  }
  ASSERT_EQ(arrows.size(), 1u);
  ASSERT_EQ(extend.size(), kExtendGlyphs.size());
  ASSERT_FALSE(pause.empty());
  ASSERT_FALSE(hud.empty());
  EXPECT_LT(arrows.back(), extend.front());
  EXPECT_LT(extend.back(), pause.front());
  EXPECT_LT(extend.back(), hud.front());
}

TEST_F(ExtendCaption, FollowsTheLastLiveMarkerInSlotOrder) {
  // Markers in slots 5 and 40, by their timers as the frame begins (0: none);
  // a timer of 121 is a marker in its expiring frame.
  const struct {
    int early, late;
    bool shown, shownNext;
  } cases[] = {
      {2, 1, true, false},   // the later one decides, though the earlier is off
      {1, 2, false, true},   // and the other way round
      {121, 1, true, false}, // an expiring earlier one leaves the later
      {3, 121, false, true}, // an expiring later one leaves no caption, once
      {120, 0, true, false}, // the last frame of a marker's life
      {0, 121, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.early) + ", " + std::to_string(c.late));
    state.scene = Scene::kTitle;
    Playing(320, 240);
    if (c.early != 0) state.EffectPool[5] = Effect{0, 0, c.early, EffectKind::kExtendMarker};
    if (c.late != 0) state.EffectPool[40] = Effect{0, 0, c.late, EffectKind::kExtendMarker};
    EXPECT_EQ(GlyphsOnRow(Frame(), kExtendRow), c.shown ? kExtendGlyphs : Glyphs{});
    EXPECT_EQ(GlyphsOnRow(Frame(), kExtendRow), c.shownNext ? kExtendGlyphs : Glyphs{});
  }
}

TEST_F(ExtendCaption, TwoLivesInTwoFramesBlinkByTheSecond) {
  Playing(320, 240);
  state.score = 35000;
  std::vector<bool> shown;
  for (int frame = 1; frame <= 7; ++frame) shown.push_back(!GlyphsOnRow(Frame(), kExtendRow).empty());
  ASSERT_EQ(state.lives, 4);
  // The second marker, started in frame 2 in a later slot, sets the rhythm
  // from frame 2 on; by the first alone frame 2 would be dark.
  EXPECT_EQ(shown, (std::vector<bool>{true, true, false, true, true, false, true}));
}

}  // namespace
