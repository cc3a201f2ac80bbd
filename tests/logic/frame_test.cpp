// Start-up and the order of work inside one frame, observed through the
// calls the game makes to the recording backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "state/asset_table.h"
#include "state/game_state.h"
#include "shell/run_frame.h"

namespace {

using headless::Call;
using headless::Op;
using headless::OpGroup;

// Keeps only each recorded call's op, for checks of order that ignore arguments.
std::vector<Op> Ops(const std::vector<Call>& calls) {
  std::vector<Op> ops;
  for (const Call& c : calls) ops.push_back(c.op);
  return ops;
}

// Each test starts from a reset backend and a freshly started state, and TearDown resets again so
// that no recorded calls or scripted input carry into the next test.
class Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    StartUp(state, assets, 1);
  }
  void TearDown() override { headless::Reset(); }

  GameState state;
  AssetTable assets;
};

// This test has no fixture because it must record StartUp's own loads, so recording is turned on
// before StartUp runs.
TEST(StartUp, LoadsEveryAssetInTableOrderWithItsGrid) {
  headless::Reset();
  headless::RecordGroups({OpGroup::kLoad, OpGroup::kSound, OpGroup::kDraw});
  GameState state;
  AssetTable assets;
  StartUp(state, assets, 1);
  const auto calls = headless::TakeCalls();

  const struct {
    const char* path;
    // For a grid, ints hold tiles, columns, rows, width and height in that order; for example,
    // char.bmp is 48 tiles in 6 columns by 8 rows, each 16 by 16.
    int tiles, columns, rows, width, height;  // 0 tiles: a single picture
  } pictures[] = {
      {"./data/angel.bmp", 6, 6, 1, 32, 32},   {"./data/enemy.bmp", 6, 3, 2, 32, 32},
      {"./data/coin.bmp", 9, 3, 3, 32, 32},    {"./data/bullet.bmp", 0, 0, 0, 0, 0},
      {"./data/allow.bmp", 0, 0, 0, 0, 0},     {"./data/lance.bmp", 0, 0, 0, 0, 0},
      {"./data/heart.bmp", 0, 0, 0, 0, 0},     {"./data/title_rx.bmp", 0, 0, 0, 0, 0},
      {"./data/cloud.bmp", 2, 1, 2, 72, 96},   {"./data/cloud2.bmp", 2, 1, 2, 72, 96},
      {"./data/cloud3.bmp", 2, 1, 2, 72, 96},  {"./data/score.bmp", 3, 3, 1, 24, 12},
      {"./data/enlife.bmp", 10, 10, 1, 8, 12}, {"./data/char.bmp", 48, 6, 8, 16, 16},
  };
  // The sounds are loaded after every picture, in this order.
  const char* sounds[] = {
      "./data/cursor33.wav", "./data/puu21.wav", "./data/puu51.wav",   "./data/pyoro21.wav",
      "./data/puu39.wav",    "./data/push28.wav", "./data/puu35.wav",  "./data/puu64.wav",
      "./data/power34.wav",  "./data/power37.wav", "./data/puu08.wav", "./data/coin03.wav",
      "./data/puu46.wav",
  };

  // One cursor walks the whole record: each picture uses one call and each sound uses two.
  std::size_t i = 0;
  for (const auto& p : pictures) {
    ASSERT_LT(i, calls.size());
    const Call& c = calls[i++];
    EXPECT_EQ(c.file, p.path);
    if (p.tiles == 0) {
      EXPECT_EQ(c.op, Op::LoadPicture) << p.path;
    } else {
      EXPECT_EQ(c.op, Op::LoadPictureGrid) << p.path;
      EXPECT_EQ(c.ints[0], p.tiles) << p.path;
      EXPECT_EQ(c.ints[1], p.columns) << p.path;
      EXPECT_EQ(c.ints[2], p.rows) << p.path;
      EXPECT_EQ(c.ints[3], p.width) << p.path;
      EXPECT_EQ(c.ints[4], p.height) << p.path;
    }
  }
  // Each sound is set to half volume straight after it is loaded.
  for (const char* path : sounds) {
    // The check runs against i + 1 because the volume call that follows each load is read as well.
    ASSERT_LT(i + 1, calls.size());
    EXPECT_EQ(calls[i].op, Op::LoadEffectSound);
    EXPECT_EQ(calls[i].file, path);
    EXPECT_EQ(calls[i].ints[0], 3) << "voices of " << path;
    EXPECT_EQ(calls[i + 1].op, Op::SetEffectVolume);
    EXPECT_EQ(calls[i + 1].file, path);
    EXPECT_EQ(calls[i + 1].ints[0], 128);
    i += 2;
  }
  // 14 pictures plus 13 sounds at two calls each give 40 calls, so SelectBackBuffer must be call
  // 40 and the record must hold 41 calls.
  ASSERT_EQ(i + 1, calls.size()) << "drawing is directed to the back buffer last";
  EXPECT_EQ(calls[i].op, Op::SelectBackBuffer);

  // Sheet handles name their tile, row by row.
  EXPECT_EQ(headless::PicturePath(assets.characterSheet[47]), "./data/char.bmp");
  EXPECT_EQ(headless::PictureTile(assets.characterSheet[47]), 47);
  // With 3 columns, tile 4 is the middle tile of the second row.
  EXPECT_EQ(headless::PictureTile(assets.enemySheet[4]), 4);
  EXPECT_EQ(headless::PicturePath(assets.titlePicture), "./data/title_rx.bmp");
  // A single picture reports tile -1.
  EXPECT_EQ(headless::PictureTile(assets.titlePicture), -1);
  EXPECT_EQ(headless::PicturePath(assets.nightCloudSheet[1]), "./data/cloud3.bmp");
  EXPECT_EQ(headless::SoundPath(assets.lastLifeSound), "./data/puu46.wav");
  EXPECT_EQ(headless::SoundPath(assets.startSound), "./data/cursor33.wav");
}

TEST_F(Frame, StartUpValuesShowTheTitleWithCloudsSpacedEvenly) {
  EXPECT_EQ(state.scene, Scene::kTitle);
  EXPECT_EQ(state.paused, 0);
  EXPECT_EQ(state.zWasHeld + state.xWasHeld + state.qWasHeld, 0);
  EXPECT_EQ(state.score, 0);
  EXPECT_EQ(state.progress, 0);
  EXPECT_EQ(state.nextExtendScore, 0);
  EXPECT_EQ(state.skyIndex, 0);
  for (int i = 0; i < kClouds; ++i) {
    // The clouds are set 72 pixels apart, the width of one cloud tile, so cloud 3 starts at 216.
    EXPECT_EQ(state.cloudUpperX[i], 72 * i);
    EXPECT_EQ(state.cloudLowerX[i], 72 * i);
  }
  for (const auto& e : state.EnemyPool) EXPECT_EQ(e.kind, 0);
  for (const auto& p : state.ProjectilePool) EXPECT_EQ(p.kind, ProjectileKind::kFree);
  for (const auto& c : state.CoinPool) EXPECT_EQ(c.tier, 0);
  for (const auto& e : state.EffectPool) EXPECT_EQ(e.kind, EffectKind::kNone);
}

// RunFrame returns true while the loop should go on; the expected order is the Escape check, the
// clear, one pad read, and then the present followed by the message pump.
TEST_F(Frame, RunsItsStepsInOrder) {
  headless::RecordGroups({OpGroup::kLifetime, OpGroup::kInput, OpGroup::kDraw});
  EXPECT_TRUE(RunFrame(state, assets));
  const auto ops = Ops(headless::TakeCalls());
  ASSERT_GE(ops.size(), 5u);
  EXPECT_EQ(ops[0], Op::IsKeyDown);
  EXPECT_EQ(ops[1], Op::ClearBackBuffer);
  EXPECT_EQ(ops[2], Op::ReadPadBits);
  EXPECT_EQ(ops[ops.size() - 2], Op::PresentFrame);
  EXPECT_EQ(ops.back(), Op::PumpMessages);
  // Input is sampled once, the frame is shown once.
  EXPECT_EQ(std::count(ops.begin(), ops.end(), Op::ReadPadBits), 1);
  EXPECT_EQ(std::count(ops.begin(), ops.end(), Op::PresentFrame), 1);
}

// Running the first frame with Z held latches it, so the snapshot has zWasHeld set; if latching
// ran in the next frame with no keys, that flag would drop to 0 and the comparison would fail.
TEST_F(Frame, EscapeEndsTheLoopBeforeAnythingElseOfTheFrame) {
  ScriptFrameInput(kPadZ, false, false);
  ASSERT_TRUE(RunFrame(state, assets));  // Z held and latched
  const GameState before = state;

  headless::RecordGroups({OpGroup::kLifetime, OpGroup::kInput, OpGroup::kDraw, OpGroup::kSound});
  // The second flag presses Escape and the third closes the window.
  ScriptFrameInput(0, true, false);
  EXPECT_FALSE(RunFrame(state, assets));
  const auto ops = Ops(headless::TakeCalls());
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0], Op::IsKeyDown);
  // Nothing was sampled or latched: the state is the last presented one.
  EXPECT_EQ(std::memcmp(&before, &state, sizeof state), 0);
}

// Closing the window does not cut the frame short: it is still drawn, presented and latched, and
// only afterwards does RunFrame return false.
TEST_F(Frame, AClosedWindowEndsTheLoopAfterPresentingAndLatching) {
  ScriptFrameInput(kPadZ | kPadQ, false, true);
  headless::RecordGroups({OpGroup::kDraw});
  EXPECT_FALSE(RunFrame(state, assets));
  const auto ops = Ops(headless::TakeCalls());
  EXPECT_NE(std::find(ops.begin(), ops.end(), Op::PresentFrame), ops.end());
  EXPECT_EQ(state.zWasHeld, 1);
  EXPECT_EQ(state.qWasHeld, 1);
  EXPECT_EQ(state.xWasHeld, 0);
}

// After each frame, zWasHeld equals the zHeld of that same frame, so releasing Z clears both flags
// at once; X is pressed only in the last frame, and both of its flags end up at 1.
TEST_F(Frame, HoldingAButtonAcrossFramesLatchesIt) {
  const struct {
    std::uint32_t bits;
    int zHeld, zWasHeldAfter;
  } frames[] = {{kPadZ, 1, 1}, {kPadZ, 1, 1}, {0, 0, 0}, {kPadZ | kPadX, 1, 1}};
  for (const auto& f : frames) {
    ScriptFrameInput(f.bits, false, false);
    ASSERT_TRUE(RunFrame(state, assets));
    EXPECT_EQ(state.zHeld, f.zHeld);
    EXPECT_EQ(state.zWasHeld, f.zWasHeldAfter);
  }
  EXPECT_EQ(state.xHeld, 1);
  EXPECT_EQ(state.xWasHeld, 1);
}

}  // namespace
