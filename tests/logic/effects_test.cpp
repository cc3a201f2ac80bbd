// The short effects over whole frames: the points popup of a collected coin,
// the ring where an enemy fell, how the pool hands out its slots, and the
// scenes in which they run on, stand still or are cleared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "game_frames.h"
#include "loot/effects.h"
#include "platform/platform.h"

namespace {

using gametest::CallsOf;
using gametest::Drawn;
using gametest::Effects;
using gametest::GameFrames;
using gametest::GlyphsOnRow;
using gametest::Pictures;
using headless::Call;
using headless::Op;

const std::string kScoreSheet = "./data/score.bmp";
const std::string kCoinSound = "./data/coin03.wav";
constexpr int kExtendRow = 160;

// The timers at which a popup shows, and the ring's radius at timers 1..12.
const std::vector<int> kPopupTimers = {1, 2, 4, 5, 7, 8, 10, 11, 13, 14, 16};
const std::vector<int> kRingRadii = {1, 1, 9, 9, 17, 17, 24, 24, 30, 30, 35, 35};

bool PopupShowsAt(int timer) {
  return std::find(kPopupTimers.begin(), kPopupTimers.end(), timer) != kPopupTimers.end();
}

// What the effects put on the screen in one frame.
struct Shown {
  int popups;   // pictures of the score sheet
  int ring;     // radius of the one circle, 0 for none
  bool caption; // anything on the extend caption's row
  bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& s) {
  return out << "{popups " << s.popups << ", ring " << s.ring << ", caption " << s.caption << "}";
}

Shown ShownIn(const std::vector<Call>& calls) {
  const auto discs = CallsOf(calls, Op::FillDisc);
  EXPECT_LE(discs.size(), 1u);
  return {static_cast<int>(Pictures(calls, kScoreSheet).size()),
          discs.empty() ? 0 : discs[0].ints[2], !GlyphsOnRow(calls, kExtendRow).empty()};
}

// A popup, a ring and an extend marker all started in the same frame, in
// their `frame`-th drawn frame. The caption shows in the frame of the extra
// life, hides in the next, then shows in two of every three until the
// marker's 120 frames are over.
Shown AllThreeAt(int frame) {
  return {PopupShowsAt(frame) ? 1 : 0, frame <= 12 ? kRingRadii[frame - 1] : 0,
          frame <= 120 && frame % 3 != 2};
}

int Black() { return static_cast<int>(MakeColour(0, 0, 0)); }

class EffectFrames : public GameFrames {
 protected:
  void CoinAt(int slot, double x, double y, int tier) {
    state.CoinPool[slot] = Coin{x, y, tier, 0, 0, 0, 0, 0};
  }
  // An enemy of one hit point with an arrow resting on it: it falls in the
  // next frame of play.
  void Doomed(int enemySlot, int arrowSlot, double x, double y) {
    state.EnemyPool[enemySlot] = Enemy{x, y, 0, 0, 0, 1, 1, 0};
    state.ProjectilePool[arrowSlot] = Projectile{x, y, 0, 0, ProjectileKind::kArrow, 1, 1};
  }
  // With the angel at (100, 100): a popup, a ring at (400, 300) and the extend
  // marker, all started by the next frame of play. The coin's 10 points are
  // what carry the score past the first threshold.
  void ReadyAllThree() {
    CoinAt(3, 100, 100, 3);
    Doomed(1, 4, 400.5, 300.5);
    state.score = 9995;
  }
  // Every effect slot taken by a ring part-way through its life.
  void FillPool() {
    for (int s = 0; s < kEffectSlots; ++s) state.EffectPool[s] = Effect{s + 0.5, 7, 5, EffectKind::kDefeatRing};
  }
  // The number of slots holding each kind 0..5.
  std::vector<int> KindCounts() const {
    std::vector<int> counts(6, 0);
    for (const Effect& fx : state.EffectPool) ++counts.at(static_cast<std::size_t>(fx.kind));
    return counts;
  }
};

TEST_F(EffectFrames, APopupShowsInElevenOfSixteenFramesWhereTheCoinWasAndThenIsFreed) {
  const struct {
    int tier;
    double x, y;  // the coin, on the angel
    int drawX, drawY;
  } cases[] = {
      {1, 300.9, 200.6, 296, 174},
      // The popup stands 20 above the coin, here above the top edge, and its
      // position is truncated towards zero, not down.
      {2, -3.7, 12.5, -7, -13},
      {3, 639.99, 479.5, 635, 453},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("tier " + std::to_string(c.tier));
    state.scene = Scene::kTitle;
    Playing(c.x, c.y);
    CoinAt(17, c.x, c.y, c.tier);
    const Drawn popup{c.drawX, c.drawY, kScoreSheet, c.tier - 1};
    for (int timer = 1; timer <= 18; ++timer) {
      SCOPED_TRACE("timer " + std::to_string(timer));
      const auto calls = Frame();
      // It does not move: every showing is at the same place.
      EXPECT_EQ(Pictures(calls, kScoreSheet),
                PopupShowsAt(timer) ? std::vector<Drawn>{popup} : std::vector<Drawn>{});
      // Hidden at 15 but still alive; its showing at 16 is its last.
      EXPECT_EQ(state.EffectPool[0].kind, timer < 16 ? ScorePopupOf(c.tier) : EffectKind::kNone);
    }
  }
}

TEST_F(EffectFrames, ARingGrowsForTwelveFramesAtTheFallenEnemysCentreAndThenIsFreed) {
  const struct {
    double x, y;
    int centreX, centreY;
  } cases[] = {
      {400.7, 300.9, 400, 300},
      {-10.6, 200.4, -10, 200},  // truncated towards zero
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    state.scene = Scene::kTitle;
    Playing(100, 400);
    Doomed(1, 9, c.x, c.y);
    std::vector<int> radii;
    for (int timer = 1; timer <= 15; ++timer) {
      const auto calls = Frame();
      const auto discs = CallsOf(calls, Op::FillDisc);
      ASSERT_LE(discs.size(), 1u) << "timer " << timer;
      if (discs.empty()) continue;
      radii.push_back(discs[0].ints[2]);
      EXPECT_EQ(discs[0].ints[0], c.centreX);
      EXPECT_EQ(discs[0].ints[1], c.centreY);
      EXPECT_EQ(discs[0].ints[3], Black());
      EXPECT_EQ(state.EffectPool[0].kind, EffectKind::kDefeatRing) << "timer " << timer;
    }
    // Twelve frames in a row from the frame of the defeat, then gone.
    EXPECT_EQ(radii, kRingRadii);
    EXPECT_EQ(state.EffectPool[0].kind, EffectKind::kNone);
  }
}

TEST_F(EffectFrames, EveryCollectedCoinScoresAndShowsItsTierAndADefeatScoresNothing) {
  Playing(320, 240);
  state.score = 1230;
  // Coin slot order, not tier, decides the effect slots.
  CoinAt(2, 320, 240, 1);
  CoinAt(5, 335.5, 229.25, 2);
  CoinAt(9, 300.2, 262, 3);
  CoinAt(700, 343.9, 240, 1);
  Doomed(1, 30, 500, 400);  // an enemy falls in the same frame
  const auto calls = Frame();
  EXPECT_EQ(state.score, 1230 + 100 + 50 + 10 + 100);
  const auto sounds = Effects(calls);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), kCoinSound), 4);

  const struct {
    EffectKind kind;
    double x, y;
  } expected[] = {
      {EffectKind::kScorePopup1, 320, 220}, {EffectKind::kScorePopup2, 335.5, 209.25}, {EffectKind::kScorePopup3, 300.2, 242},
      {EffectKind::kScorePopup1, 343.9, 220}, {EffectKind::kDefeatRing, 500, 400},
  };
  for (int s = 0; s < 5; ++s) {
    SCOPED_TRACE("slot " + std::to_string(s));
    EXPECT_EQ(state.EffectPool[s].kind, expected[s].kind);
    EXPECT_EQ(state.EffectPool[s].x, expected[s].x);
    EXPECT_EQ(state.EffectPool[s].y, expected[s].y);
  }
  EXPECT_EQ(state.EffectPool[5].kind, EffectKind::kNone);
  EXPECT_EQ(Pictures(calls, kScoreSheet),
            (std::vector<Drawn>{{316, 214, kScoreSheet, 0},
                                {331, 203, kScoreSheet, 1},
                                {296, 236, kScoreSheet, 2},
                                {339, 214, kScoreSheet, 0}}));

  // The fallen enemy's coins lie far off: the frames after add nothing.
  Frames(5);
  EXPECT_EQ(state.score, 1490);
}

TEST_F(EffectFrames, AFullPoolHandsSlotZeroToTheNewEffectWhateverStartsIt) {
  const struct {
    const char* what;
    EffectKind kind;
    double x, y;
  } cases[] = {
      {"coin", EffectKind::kScorePopup2, 200.5, 180.5},
      {"defeat", EffectKind::kDefeatRing, 450.5, 350.5},
      {"extra life", EffectKind::kExtendMarker, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    state.scene = Scene::kTitle;
    Playing(200.5, 200.5);
    FillPool();
    if (c.kind == EffectKind::kScorePopup2) CoinAt(0, 200.5, 200.5, 2);
    if (c.kind == EffectKind::kDefeatRing) Doomed(1, 0, 450.5, 350.5);
    if (c.kind == EffectKind::kExtendMarker) state.score = 10001;
    Frame();
    EXPECT_EQ(state.EffectPool[0].kind, c.kind);
    EXPECT_EQ(state.EffectPool[0].x, c.x);
    EXPECT_EQ(state.EffectPool[0].y, c.y);
    EXPECT_EQ(state.EffectPool[0].timer, 2) << "started at 1, aged once";
    for (int s = 1; s < kEffectSlots; ++s) {
      ASSERT_EQ(state.EffectPool[s].kind, EffectKind::kDefeatRing) << s;
      ASSERT_EQ(state.EffectPool[s].x, s + 0.5) << s;
      ASSERT_EQ(state.EffectPool[s].timer, 6) << s;
    }
  }
}

TEST_F(EffectFrames, TwoCoinsIntoAFullPoolLeaveOnlyTheSecondPopup) {
  Playing(200, 200);
  FillPool();
  CoinAt(4, 200, 200, 1);
  CoinAt(8, 210.5, 190.5, 3);
  const auto calls = Frame();
  EXPECT_EQ(state.score, 110);
  EXPECT_EQ(state.EffectPool[0].kind, EffectKind::kScorePopup3);
  EXPECT_EQ(state.EffectPool[0].x, 210.5);
  EXPECT_EQ(Pictures(calls, kScoreSheet), (std::vector<Drawn>{{206, 164, kScoreSheet, 2}}));
  EXPECT_EQ(KindCounts(), (std::vector<int>{0, 0, 0, 1, 119, 0}));
}

TEST_F(EffectFrames, ANewEffectTakesTheFirstFreeSlot) {
  for (const int freeSlot : {1, 37, 119}) {
    SCOPED_TRACE("free slot " + std::to_string(freeSlot));
    state.scene = Scene::kTitle;
    Playing(200, 200);
    FillPool();
    // A freed slot keeps its stale timer; only the kind tells it is free.
    state.EffectPool[freeSlot].kind = EffectKind::kNone;
    if (freeSlot != 119) state.EffectPool[119].kind = EffectKind::kNone;
    CoinAt(0, 200, 200, 1);
    Frame();
    EXPECT_EQ(state.EffectPool[freeSlot].kind, EffectKind::kScorePopup1);
    EXPECT_EQ(state.EffectPool[freeSlot].y, 180);
    EXPECT_EQ(state.EffectPool[0].kind, EffectKind::kDefeatRing);
  }
}

TEST_F(EffectFrames, WhilePausedTheyRunTheirWholeCourse) {
  Playing(100, 100);
  ReadyAllThree();
  // Pressing X pauses, and the rest of that frame's play still starts all
  // three; every later frame is paused.
  EXPECT_EQ(ShownIn(Frame(kPadX)), AllThreeAt(1));
  ASSERT_EQ(state.paused, 1);
  for (int frame = 2; frame <= 125; ++frame) {
    ASSERT_EQ(ShownIn(Frame()), AllThreeAt(frame)) << "frame " << frame;
  }
  EXPECT_EQ(state.paused, 1);
  EXPECT_EQ(KindCounts()[0], kEffectSlots) << "all expired while paused";
}

TEST_F(EffectFrames, OnTheGameOverScreenTheyRunTheirCourseUntilZClearsThePool) {
  Playing(100, 100);
  state.lives = 0;
  state.ProjectilePool[0] = Projectile{100, 100, 0, 0, ProjectileKind::kEnemyBullet, 1, 1};
  Frame();
  state.ProjectilePool[0].kind = ProjectileKind::kFree;
  Frames(120);
  ASSERT_EQ(state.scene, Scene::kGameOver);

  // Nothing of the play logic runs here to start one, so they are started
  // as the game's own steps start them.
  SpawnEffect(state, 250.5, 150.5, EffectKind::kScorePopup2);
  SpawnEffect(state, 400.5, 300.5, EffectKind::kDefeatRing);
  SpawnEffect(state, 0, 0, EffectKind::kExtendMarker);
  for (int frame = 1; frame <= 125; ++frame) {
    ASSERT_EQ(ShownIn(Frame()), AllThreeAt(frame)) << "frame " << frame;
  }
  ASSERT_EQ(state.scene, Scene::kGameOver);

  SpawnEffect(state, 250.5, 150.5, EffectKind::kScorePopup1);
  SpawnEffect(state, 0, 0, EffectKind::kExtendMarker);
  Frame();
  ASSERT_EQ(KindCounts()[0], kEffectSlots - 2);
  // Back to the title: every slot is cleared, and nothing ages them there.
  const auto calls = Frame(kPadZ);
  ASSERT_EQ(state.scene, Scene::kTitle);
  EXPECT_EQ(ShownIn(calls), (Shown{0, 0, false}));
  for (int s = 0; s < kEffectSlots; ++s) {
    EXPECT_EQ(state.EffectPool[s].kind, EffectKind::kNone) << s;
    EXPECT_EQ(state.EffectPool[s].timer, 0) << s;
  }
}

TEST_F(EffectFrames, TheTitleShowsNoneAndKeepsThePoolUntilANewGameClearsIt) {
  Playing(100, 100);
  ReadyAllThree();
  Frame(kPadX);
  Frame();
  const std::vector<int> kinds = KindCounts();
  ASSERT_EQ(kinds, (std::vector<int>{kEffectSlots - 3, 0, 0, 1, 1, 1}));
  std::vector<Effect> before(std::begin(state.EffectPool), std::end(state.EffectPool));

  // Quit to the title through the pause.
  for (int frame = 0; frame < 30; ++frame) {
    const auto calls = Frame(frame == 0 ? kPadQ : 0);
    ASSERT_EQ(state.scene, Scene::kTitle);
    EXPECT_EQ(ShownIn(calls), (Shown{0, 0, false})) << "frame " << frame;
  }
  for (int s = 0; s < kEffectSlots; ++s) {
    const Effect& fx = state.EffectPool[s];
    EXPECT_EQ(fx.kind, before[s].kind) << s;
    EXPECT_EQ(fx.timer, before[s].timer) << s;
    EXPECT_EQ(fx.x, before[s].x) << s;
    EXPECT_EQ(fx.y, before[s].y) << s;
  }

  // The next game starts with every slot free and every timer from 0; the
  // first frame's pass has aged each once.
  EXPECT_EQ(ShownIn(StartGame()), (Shown{0, 0, false}));
  for (int s = 0; s < kEffectSlots; ++s) {
    EXPECT_EQ(state.EffectPool[s].kind, EffectKind::kNone) << s;
    EXPECT_EQ(state.EffectPool[s].timer, 1) << s;
  }
}

TEST_F(EffectFrames, AreDrawnOverTheCoinsAndUnderTheProjectiles) {
  Playing(100, 100);
  CoinAt(0, 100, 100, 1);        // collected: a popup
  CoinAt(1, 500.5, 120.5, 2);    // far off: drawn
  Doomed(1, 0, 300.5, 300.5);    // a ring
  state.ProjectilePool[1] = Projectile{560, 60, 0, 0, ProjectileKind::kArrow, 1, 1};
  const auto calls = Frame();

  auto positions = [&](auto matches) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (matches(calls[i])) at.push_back(i);
    }
    return at;
  };
  const auto coins = positions([](const Call& c) { return c.file == "./data/coin.bmp"; });
  const auto effects = positions([](const Call& c) {
    return c.op == Op::FillDisc || (c.op == Op::DrawPicture && c.file == kScoreSheet);
  });
  const auto arrows = positions([](const Call& c) { return c.file == "./data/allow.bmp"; });
  ASSERT_FALSE(coins.empty());
  ASSERT_EQ(effects.size(), 2u);
  ASSERT_FALSE(arrows.empty());
  EXPECT_LT(coins.back(), effects.front());
  EXPECT_LT(effects.back(), arrows.front());
}

}  // namespace
