// The heads-up display: both captions with their digits on every frame, and
// the hearts for spare lives during play.
#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

#include "game_frames.h"

namespace {

using gametest::Drawn;
using gametest::GameFrames;
using gametest::GlyphsOnRow;
using gametest::Pictures;
using Glyphs = std::vector<std::pair<int, int>>;

// {glyph, x} of digits drawn from x0 on, glyph 7 + d for the digit d.
Glyphs Digits(std::initializer_list<int> digits, int x0) {
  Glyphs glyphs;
  for (int d : digits) {
    glyphs.emplace_back(7 + d, x0);
    x0 += 16;
  }
  return glyphs;
}

Glyphs Concat(std::initializer_list<Glyphs> parts) {
  Glyphs all;
  for (const Glyphs& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

const Glyphs kScoreLabel = {{1, 0}, {2, 16}, {3, 32}, {4, 48}, {5, 64}, {6, 80}};
const Glyphs kProgressLabel = {{4, 496}, {17, 512}, {23, 528}, {24, 544}, {6, 560}};

class Hud : public GameFrames {};

TEST_F(Hud, TheTitleScreenShowsBothCaptionsWithZeros) {
  const auto calls = Frame();
  EXPECT_EQ(GlyphsOnRow(calls, 0),
            Concat({kScoreLabel, Digits({0, 0, 0, 0, 0, 0, 0}, 96), kProgressLabel,
                    Digits({0, 0, 0, 0}, 576)}));
}

TEST_F(Hud, ScoreAndProgressDigits) {
  const struct {
    int score;
    int progress;
    Glyphs score_digits;
    Glyphs progress_digits;
  } cases[] = {
      {0, 75, Digits({0, 0, 0, 0, 0, 0, 0}, 96), Digits({0, 0, 7, 5}, 576)},
      {1'234'560, 5000, Digits({1, 2, 3, 4, 5, 6, 0}, 96), Digits({5, 0, 0, 0}, 576)},
      {9'999'999, 1000, Digits({9, 9, 9, 9, 9, 9, 9}, 96), Digits({1, 0, 0, 0}, 576)},
      // Seven digits hold no more: larger scores show as nines.
      {10'000'000, 999, Digits({9, 9, 9, 9, 9, 9, 9}, 96), Digits({0, 9, 9, 9}, 576)},
      {INT_MAX, 4999, Digits({9, 9, 9, 9, 9, 9, 9}, 96), Digits({4, 9, 9, 9}, 576)},
      {10, 10, Digits({0, 0, 0, 0, 0, 1, 0}, 96), Digits({0, 0, 1, 0}, 576)},
  };
  for (const auto& c : cases) {
    state.score = c.score;
    state.progress = c.progress;
    const auto calls = Frame();
    EXPECT_EQ(GlyphsOnRow(calls, 0),
              Concat({kScoreLabel, c.score_digits, kProgressLabel, c.progress_digits}))
        << "score " << c.score << ", progress " << c.progress;
  }
}

TEST_F(Hud, DigitsPassThroughTheirCells) {
  state.score = 1'234'560;
  state.progress = 75;
  Frame();
  // The score fills all seven, then the progress overwrites the first four.
  const int expected[kHudDigits] = {0, 0, 7, 5, 5, 6, 0};
  for (int i = 0; i < kHudDigits; ++i) EXPECT_EQ(state.hudDigits[i], expected[i]) << i;
}

TEST_F(Hud, ALargeScoreLeavesItsCellsAlone) {
  state.score = 10'000'000;
  state.progress = 5000;
  for (int& d : state.hudDigits) d = 3;
  Frame();
  const int expected[kHudDigits] = {5, 0, 0, 0, 3, 3, 3};
  for (int i = 0; i < kHudDigits; ++i) EXPECT_EQ(state.hudDigits[i], expected[i]) << i;
}

TEST_F(Hud, OneHeartPerSpareLifeDuringPlayOnly) {
  StartGame();
  const struct {
    Scene scene;
    int lives;
    int hearts;
  } cases[] = {
      {Scene::kPlay, 2, 2}, {Scene::kPlay, 1, 1}, {Scene::kPlay, 0, 0}, {Scene::kPlay, -1, 0},
      // No limit: they run on off the right edge.
      {Scene::kPlay, 45, 45}, {Scene::kTitle, 2, 0}, {Scene::kGameOver, 2, 0},
  };
  for (const auto& c : cases) {
    state.scene = c.scene;
    state.lives = c.lives;
    const auto hearts = Pictures(Frame(), "./data/heart.bmp");
    ASSERT_EQ(static_cast<int>(hearts.size()), c.hearts) << "scene " << static_cast<int>(c.scene) << ", lives " << c.lives;
    for (int i = 0; i < c.hearts; ++i) {
      EXPECT_EQ(hearts[i], (Drawn{16 * i, 16, "./data/heart.bmp", -1}));
    }
  }
}

TEST_F(Hud, IsDrawnOverEverythingButTheGameOverCaption) {
  StartGame();
  state.paused = 1;
  auto pictures = Pictures(Frame());
  ASSERT_FALSE(pictures.empty());
  EXPECT_EQ(pictures.back(), (Drawn{16, 16, "./data/heart.bmp", -1}));

  state.paused = 0;
  state.scene = Scene::kGameOver;
  pictures = Pictures(Frame());
  ASSERT_GE(pictures.size(), 8u);
  // The last of the HUD, the progress's ones digit, comes just before the
  // eight glyphs of the game-over caption.
  EXPECT_EQ(pictures[pictures.size() - 9], (Drawn{624, 0, "./data/char.bmp", 7}));
  EXPECT_EQ(pictures.back(), (Drawn{376, 232, "./data/char.bmp", 4}));
}

}  // namespace
