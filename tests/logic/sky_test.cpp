// The sky: its colour and clouds, the stage rises with their sound and
// caption, and the fades that turn day to evening and to night.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game_frames.h"

namespace {

using gametest::CallsOf;
using gametest::Drawn;
using gametest::Effects;
using gametest::GameFrames;
using gametest::GlyphsOnRow;
using gametest::Pictures;
using headless::Call;
using headless::Op;

// Observe counts how many times this sound starts in a frame to find the frames in which the stage
// rose.
const char* const kRiseSound = "./data/power37.wav";

// What one frame showed of the stage machinery.
struct StageFrame {
  int rises;          // starts of the rise sound
  int fadeOpacity;    // -1 when no fade was drawn
  bool caption;       // "RANK UP" drawn
  int skyColour;      // the sky fill of this frame
  int skyIndexAfter;  // the sky the next frame will show
};

// Reads one frame's calls. It counts the rise sounds, takes the fade opacity from the first of the
// two blend calls, marks the caption if anything is drawn on row 160, and takes the sky colour
// from the first box fill. When a blend is present, it also checks that the pair sets alpha
// blending and then restores no blending at full 255.
StageFrame Observe(const std::vector<Call>& calls, const GameState& state) {
  // The -1 values mean the frame drew nothing of that kind. skyIndex is read from the state after
  // the frame ran, so it names the sky the following frame will fill.
  StageFrame seen{0, -1, false, -1, state.skyIndex};
  const auto effects = Effects(calls);
  seen.rises = static_cast<int>(std::count(effects.begin(), effects.end(), kRiseSound));
  const auto blends = CallsOf(calls, Op::SetBlendAlpha);
  if (!blends.empty()) {
    EXPECT_EQ(blends.size(), 2u);
    EXPECT_EQ(blends[0].ints[0], kBlendAlpha);
    EXPECT_EQ(blends[1].ints[0], kBlendNone);
    EXPECT_EQ(blends[1].ints[1], 255);
    seen.fadeOpacity = blends[0].ints[1];
  }
  const auto glyphs = GlyphsOnRow(calls, 160);
  if (!glyphs.empty()) {
    EXPECT_EQ(glyphs, (std::vector<std::pair<int, int>>{
                          {4, 264}, {17, 280}, {23, 296}, {24, 312}, {25, 344}, {26, 360}}));
    seen.caption = true;
  }
  const auto fills = CallsOf(calls, Op::FillBox);
  // The sky is the first box fill of a frame; a frame with no fill keeps -1.
  if (!fills.empty()) seen.skyColour = fills[0].ints[4];
  return seen;
}

class Sky : public GameFrames {
 protected:
  // The frames of a game started with these directions, from its first.
  std::vector<StageFrame> PlayFrom(std::uint32_t directions, int frames) {
    std::vector<StageFrame> seen;
    // StartGame hands back the calls of the game's first frame, so seen[0] is that frame and
    // seen[f] is the f-th frame after it.
    seen.push_back(Observe(StartGame(directions), state));
    for (int i = 1; i < frames; ++i) seen.push_back(Observe(Frame(), state));
    return seen;
  }
};

constexpr int kDay = 0x8080FF;
constexpr int kEvening = 0xFFA000;
constexpr int kNight = 0x001860;

TEST_F(Sky, EachSkyHasItsColourAndClouds) {
  const struct {
    int index;
    int colour;
    const char* clouds;
  } skies[] = {{0, kDay, "./data/cloud.bmp"}, {1, kEvening, "./data/cloud2.bmp"}, {2, kNight, "./data/cloud3.bmp"}};
  for (const auto& sky : skies) {
    state.skyIndex = static_cast<std::uint8_t>(sky.index);
    const auto calls = Frame();
    EXPECT_EQ(CallsOf(calls, Op::FillBox)[0].ints[4], sky.colour);
    EXPECT_EQ(Pictures(calls, sky.clouds).size(), 20u) << sky.clouds;
  }
}

TEST_F(Sky, CloudRowsScrollAtTheirSpeedsAndCoverTheScreenForEver) {
  // Long enough for both rows to wrap many times over.
  for (int frame = 0; frame < 1500; ++frame) {
    const auto clouds = Pictures(Frame(), "./data/cloud.bmp");
    ASSERT_EQ(clouds.size(), 20u);
    for (int row = 0; row < 2; ++row) {
      std::vector<int> xs;
      for (const Drawn& d : clouds) {
        if (d.tile == row) {
          EXPECT_EQ(d.y, row == 0 ? 289 : 385);
          xs.push_back(d.x);
        }
      }
      std::sort(xs.begin(), xs.end());
      ASSERT_EQ(xs.size(), 10u);
      ASSERT_GE(xs[0], -72) << "frame " << frame;
      ASSERT_LE(xs[0], 0) << "frame " << frame;
      for (int i = 1; i < 10; ++i) ASSERT_EQ(xs[i] - xs[i - 1], 72) << "frame " << frame;
      // Drawn where the last frame's move left them: 1 or 2 pixels a frame.
      const int speed = row == 0 ? 1 : 2;
      // C++ keeps the sign of the remainder here. For row 0 at frame 100, first is -100, and a
      // leftmost cloud at -28 gives ((-28 + 100) % 72 + 72) % 72 = 0. That puts it on the 72-pixel
      // grid shifted by the total scroll.
      const int first = (0 - speed * frame) % 720;
      EXPECT_EQ(((xs[0] - first) % 72 + 72) % 72, 0) << "frame " << frame;
    }
  }
}

TEST_F(Sky, ScrollingGoesOnWhilePausedAndOnEveryScreen) {
  for (const Scene scene : {Scene::kTitle, Scene::kPlay, Scene::kGameOver}) {
    for (int paused : {0, 1}) {
      // Only play can be paused, so the paused pass is skipped on the other screens.
      if (paused == 1 && scene != Scene::kPlay) continue;
      state.scene = scene;
      state.paused = paused;
      // A single slot of the lower row is enough to see that the scroll moved this frame.
      const int before = state.cloudLowerX[3];
      Frame();
      EXPECT_NE(state.cloudLowerX[3], before) << "scene " << static_cast<int>(scene) << ", paused " << paused;
    }
  }
}

TEST_F(Sky, AStartAtOneThousandRisesOnceWithTheCaptionOnly) {
  const auto seen = PlayFrom(kPadLeft, 130);
  EXPECT_EQ(seen[0].rises, 1);
  EXPECT_FALSE(seen[0].caption);
  for (int f = 1; f < 130; ++f) {
    EXPECT_EQ(seen[f].rises, 0) << f;
    EXPECT_EQ(seen[f].fadeOpacity, -1) << f;
    // The timer reads f + 1 when the caption is decided; it rests at 121.
    EXPECT_EQ(seen[f].caption, f < 120 && (f + 1) % 3 != 0) << f;
    EXPECT_EQ(seen[f].skyColour, kDay) << f;
  }
  EXPECT_EQ(state.stage, 1);
  EXPECT_EQ(state.stageFadeTimer, 0);
}

TEST_F(Sky, AStartAtTwoThousandFadesToEvening) {
  const auto seen = PlayFrom(kPadUp, 130);
  EXPECT_EQ(seen[0].rises, 1);
  EXPECT_EQ(seen[1].rises, 1);
  EXPECT_EQ(seen[1].fadeOpacity, -1) << "stage 1 has no fade";
  // Frame f >= 2 fades with timer t = f - 1.
  const struct {
    int frame, opacity;
  } fades[] = {{2, 4}, {3, 8}, {4, 12}, {5, 17}, {61, 255}, {62, 250}, {63, 246}, {121, 0}};
  for (const auto& f : fades) EXPECT_EQ(seen[f.frame].fadeOpacity, f.opacity) << f.frame;
  for (int f = 2; f <= 121; ++f) EXPECT_GE(seen[f].fadeOpacity, 0) << f;
  EXPECT_EQ(seen[122].fadeOpacity, -1);

  // The sky switches under the opaque black and shows from the next frame.
  EXPECT_EQ(seen[60].skyIndexAfter, 0);
  EXPECT_EQ(seen[61].skyColour, kDay);
  EXPECT_EQ(seen[61].skyIndexAfter, 1);
  EXPECT_EQ(seen[62].skyColour, kEvening);
  EXPECT_EQ(seen[129].skyColour, kEvening);
  for (int f = 2; f < 130; ++f) EXPECT_EQ(seen[f].rises, 0) << f;
}

TEST_F(Sky, AStartAtThreeThousandSkipsTheEvening) {
  const auto seen = PlayFrom(kPadRight, 130);
  for (int f = 0; f < 3; ++f) EXPECT_EQ(seen[f].rises, 1) << f;
  // The stage-2 fade shows for one frame before the third rise cuts it off.
  EXPECT_EQ(seen[2].fadeOpacity, 4);
  for (int f = 3; f < 130; ++f) {
    EXPECT_EQ(seen[f].fadeOpacity, -1) << f;
    EXPECT_EQ(seen[f].skyColour, kDay) << f;
  }
  EXPECT_EQ(state.stage, 3);
}

TEST_F(Sky, AStartAtFourThousandGoesStraightToNight) {
  const auto seen = PlayFrom(kPadDown, 130);
  for (int f = 0; f < 4; ++f) EXPECT_EQ(seen[f].rises, 1) << f;
  EXPECT_EQ(seen[4].rises, 0);
  EXPECT_EQ(seen[2].fadeOpacity, 4) << "the cut-off stage-2 fade";
  EXPECT_EQ(seen[3].fadeOpacity, -1);
  // The stage-4 fade starts again from timer 1 here, one frame after the third rise. It peaks at
  // frame 63 and ends at frame 123.
  EXPECT_EQ(seen[4].fadeOpacity, 4);
  EXPECT_EQ(seen[63].fadeOpacity, 255);
  EXPECT_EQ(seen[63].skyIndexAfter, 2);
  EXPECT_EQ(seen[64].skyColour, kNight);
  EXPECT_EQ(seen[123].fadeOpacity, 0);
  EXPECT_EQ(seen[124].fadeOpacity, -1);
  for (int f = 0; f < 64; ++f) EXPECT_EQ(seen[f].skyColour, kDay) << f;
  EXPECT_EQ(state.stage, 4);
}

TEST_F(Sky, ATransitionRunsOnWhilePaused) {
  StartGame(kPadUp);
  Frames(30);
  Frame(kPadX);
  ASSERT_EQ(state.paused, 1);
  const int timer = state.stageFadeTimer;
  Frames(40);
  // While paused, the fade timer still advances exactly one per frame, so after 30 frames of play
  // it passes the darkest point at 60.
  EXPECT_EQ(state.stageFadeTimer, timer + 40);
  EXPECT_EQ(state.skyIndex, 1) << "switched at the darkest frame, while paused";
}

TEST_F(Sky, AQuitDuringAFadeLeavesItStandingOnTheTitle) {
  StartGame(kPadUp);
  Frames(20);
  Frame(kPadX);
  const int timer = state.stageFadeTimer;
  ASSERT_GT(timer, 0);
  Frame(kPadQ);
  ASSERT_EQ(state.scene, Scene::kTitle);
  // Title frames neither advance nor clear the timer, so every title frame draws the opacity of
  // the value the quit left.
  const int opacity = 255 * state.stageFadeTimer / 60;
  for (int f = 0; f < 100; ++f) {
    const auto seen = Observe(Frame(), state);
    EXPECT_EQ(seen.fadeOpacity, opacity) << f;
    EXPECT_FALSE(seen.caption) << f;
  }
  EXPECT_EQ(state.stageFadeTimer, timer) << "the quitting frame is already a title frame";

  // The first frame of the new game is drawn with the fade already cleared.
  const auto first = Observe(StartGame(), state);
  EXPECT_EQ(first.fadeOpacity, -1) << "the next game clears it";
}

TEST_F(Sky, TheGameOverScreenFreezesTheTransitionAndTheTitleKeepsTheSky) {
  StartGame(kPadDown);
  Frames(80);
  ASSERT_EQ(state.skyIndex, 2);
  state.scene = Scene::kGameOver;
  const int timer = state.stageFadeTimer;
  Frames(10);
  // The game-over screen leaves the timer where the scene change found it.
  EXPECT_EQ(state.stageFadeTimer, timer);
  Frame(kPadZ);
  ASSERT_EQ(state.scene, Scene::kTitle);
  // The return to the title resets the fade, but skyIndex stays 2, so the title shows the night
  // colour.
  EXPECT_EQ(state.stageFadeTimer, 0);
  const auto seen = Observe(Frame(), state);
  EXPECT_EQ(seen.skyColour, kNight);
  EXPECT_EQ(seen.fadeOpacity, -1);
}

}  // namespace
