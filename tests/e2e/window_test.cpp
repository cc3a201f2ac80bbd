// The window as a player handles it in the middle of a game: closed from
// outside, left in the background, resized; and a display that has gone away.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/game_run.h"
#include "e2e/screen_checks.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class WindowInPlay : public GameRun {
 protected:
  // From the title into a game, seen by the title picture giving way.
  void StartGame() {
    ASSERT_NO_FATAL_FAILURE(WaitForTitle());
    bool shown = false;
    HoldUntil(
        {"z"}, [](const Image& s) { return TitleMatch(s) < 0.5; }, shown);
    ASSERT_TRUE(shown) << "Z did not start a game";
  }

  // Screenshots until two in a row are the same; in a running game the
  // clouds alone change every frame.
  Image WaitForStillness(bool& still) const {
    Image previous;
    return WaitForScreen(
        [&](const Image& s) {
          const bool same = s.pixels == previous.pixels;
          previous = s;
          return same;
        },
        still);
  }
};

TEST_F(WindowInPlay, ClosedInTheMiddleOfAGameItEndsNormallyWithoutARecord) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  ASSERT_TRUE(x.DestroyWindow(window));
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_FALSE(fs::exists(RecordFile())) << "only a lost game is recorded";
}

TEST_F(WindowInPlay, ClosedDuringThePauseItEndsNormally) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  bool shown = false;
  HoldUntil(
      {"x"}, [](const Image& s) { return CaptionMatch(s, kPauseCaption) > 0.95; }, shown);
  ASSERT_TRUE(shown) << "no pause caption after X";
  ASSERT_TRUE(x.AskToClose(window));
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_FALSE(fs::exists(RecordFile()));
}

TEST_F(WindowInPlay, StandsStillAndSilentWithoutTheFocusAndGoesOnWhenItComesBack) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  ASSERT_TRUE(x.FocusNowhere());
  bool still = false;
  const Image frozen = WaitForStillness(still);
  ASSERT_TRUE(still) << "the game kept running without the focus";

  // A second on, nothing has moved and nothing has sounded.
  const std::int64_t from = sound.Mark();
  ASSERT_TRUE(sound.WaitFor(AudioCapture::After(from, 1.0), 30s))
      << "the sound stopped being written in the background";
  EXPECT_TRUE(Shot().pixels == frozen.pixels) << "the picture changed in the background";
  EXPECT_LE(sound.Measure(from, AudioCapture::After(from, 1.0)).peak, kSilentPeak)
      << "the game was heard in the background";

  // With the focus back the game and its tune go on.
  ASSERT_TRUE(x.Focus(window));
  bool moving = false;
  WaitForScreen([&](const Image& s) { return s.pixels != frozen.pixels; }, moving);
  ASSERT_TRUE(moving) << "the game did not go on when the focus came back";
  const std::int64_t back = sound.Mark();
  ASSERT_TRUE(sound.WaitFor(AudioCapture::After(back, 1.0), 30s));
  EXPECT_GT(sound.Measure(back, AudioCapture::After(back, 1.0)).medianWindowRms, kAudibleRms)
      << "the tune did not come back with the focus";

  // Standing still in the background, it still hears the close button.
  ASSERT_TRUE(x.FocusNowhere());
  WaitForStillness(still);
  ASSERT_TRUE(still) << "the game kept running without the focus";
  ASSERT_TRUE(x.AskToClose(window));
  EXPECT_EQ(ExitCode(), 0);
}

class ResizedWindow : public GameRun {};

TEST_F(ResizedWindow, ScalesThePictureToTheWindowKeepingItsShape) {
  ASSERT_NO_FATAL_FAILURE(WaitForTitle());
  // The title screen's still parts: the title picture and the HUD.
  const Image reference = Shot();
  const Box titlePicture{kTitleX, kTitleY, 320, 192};
  const Box hud{0, 0, 640, 16};
  bool shown = false;

  // Half the size: the whole picture at half scale.
  ASSERT_TRUE(x.Resize(window, 320, 240));
  WaitForScreen(
      [&](const Image& s) {
        return ScaledMatch(s, reference, titlePicture, 0, 0, 0.5) > 0.9 &&
               ScaledMatch(s, reference, hud, 0, 0, 0.5) > 0.9;
      },
      shown);
  EXPECT_TRUE(shown) << "at 320 x 240 the picture is not the title at half size";

  // Wider than 4:3: the half-size picture in the middle, black bars beside it.
  ASSERT_TRUE(x.Resize(window, 640, 240));
  WaitForScreen(
      [&](const Image& s) {
        return ScaledMatch(s, reference, titlePicture, 160, 0, 0.5) > 0.9 &&
               ShareOf(s, {0, 0, 160, 240}, Rgb{}, 0) > 0.99 &&
               ShareOf(s, {480, 0, 160, 240}, Rgb{}, 0) > 0.99;
      },
      shown);
  EXPECT_TRUE(shown) << "at 640 x 240 the picture is not centred between black bars";

  // Twice the size, more than the screen holds: its top-left quarter shows.
  ASSERT_TRUE(x.Resize(window, 1280, 960));
  WaitForScreen(
      [&](const Image& s) {
        return ScaledMatch(s, reference, {kTitleX, kTitleY, 160, 192}, 0, 0, 2.0) > 0.9 &&
               ScaledMatch(s, reference, {0, 0, 320, 16}, 0, 0, 2.0) > 0.9;
      },
      shown);
  EXPECT_TRUE(shown) << "at 1280 x 960 the picture is not the title at twice the size";

  // Back to where it started, pixel for pixel.
  ASSERT_TRUE(x.Resize(window, 640, 480));
  WaitForScreen(
      [](const Image& s) {
        return TitleMatch(s) > 0.95 && CaptionMatch(s, kScoreCaption) > 0.95 &&
               CaptionMatch(s, kProgressCaption) > 0.95;
      },
      shown);
  EXPECT_TRUE(shown) << "back at 640 x 480 the title is not as before";
  EXPECT_EQ(HoldUntilEnd({"Escape"}), 0);
}

TEST(GoneDisplay, StartedOnADisplayThatNoLongerAnswersTheGameEndsWithMinusOne) {
  ASSERT_TRUE(MissingTools().empty()) << MissingTools();
  XServer gone;
  ASSERT_TRUE(gone.Running()) << "Xvfb did not start";
  gone.Stop();
  testsupport::TempDir folder;
  testsupport::Child game = testsupport::Start(
      {CORVANET_GAME_PATH},
      {.folder = folder.path(), .environment = GameEnvironment(gone.name(), folder.File("sound.raw"))});
  ASSERT_TRUE(game.Started());
  EXPECT_EQ(game.EndOrKill(30s), 255);
}

}  // namespace
}  // namespace e2e
