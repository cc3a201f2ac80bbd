// A player's session in the real window, from the title through a game with
// flying, a full charge and the pause, back to the title and out on Escape:
// each step seen on the screen and heard in the mixed sound.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/game_run.h"
#include "e2e/screen_checks.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The angel keeps to the screen; its tile's corner is 16 left of and above
// its centre.
constexpr Box kAngelRow{-16, kAngelStartY - 8, 641, 17};

// Only the tile's left half is looked for: the angel's centre may reach the
// screen's right edge (a busy machine can leave Right held that long), and
// the half right of it is then off the screen.
Image LeftHalf(const Image& tile) { return tile.Cut(0, 0, tile.width / 2, tile.height); }

Found FlyingAngel(const Image& screen, const Box& area = kAngelRow) {
  return FindAngel(screen, LeftHalf(Scenery::Get().AngelTile(0)), area);
}

bool HeartsShown(const Image& screen, int count) {
  for (int i = 0; i < count; ++i) {
    if (SpriteMatch(screen, Scenery::Get().heart, 16 * i, 16, kTolerance) < 0.95) return false;
  }
  return true;
}

class PlayerSession : public GameRun {};

// The sound is checked while the game is paused: enemies keep firing in play,
// and waiting there would leave the angel in their way for seconds.
TEST_F(PlayerSession, PlaysFromTheTitleThroughAPauseBackToTheTitleAndEndsOnEscape) {
  ASSERT_NO_FATAL_FAILURE(WaitForTitle());
  {
    SCOPED_TRACE("the title screen");
    const Image title = Shot();
    EXPECT_GT(TitleMatch(title), 0.95);
    EXPECT_GT(TitleSkyShare(title, kDaySky), 0.95) << "the day sky around the title";
    EXPECT_GT(CaptionMatch(title, kScoreCaption), 0.95);
    EXPECT_GT(CaptionMatch(title, ScoreDigits(0)), 0.95);
    EXPECT_GT(CaptionMatch(title, kProgressCaption), 0.95);
    EXPECT_GT(CaptionMatch(title, ProgressDigits(0)), 0.95);
    EXPECT_FALSE(HeartsShown(title, 1)) << "hearts belong to play";
  }
  ASSERT_TRUE(sound.WaitFor(AudioCapture::After(0, 0.5), 30s)) << "no sound is being captured";
  const std::int64_t pressed = sound.Mark();
  EXPECT_LE(sound.Measure(0, pressed).peak, kSilentPeak) << "the title screen is silent";

  // Z starts a game: the angel at (80, 240) with two spare lives.
  bool shown = false;
  HoldUntil(
      {"z"}, [](const Image& s) { return TitleMatch(s) < 0.5; }, shown);
  ASSERT_TRUE(shown) << "Z did not start a game";
  const Box start{kAngelStartX - 2, kAngelStartY - 2, 5, 5};
  // One screen must show it all: on a busy machine a screenshot can catch
  // the window half redrawn, the title's frame above and play's below.
  WaitForScreen(
      [&](const Image& s) {
        return FlyingAngel(s, start).match > 0.85 && HeartsShown(s, 2) &&
               CaptionMatch(s, kScoreCaption) > 0.95;
      },
      shown);
  ASSERT_TRUE(shown) << "after Z no angel stands at (80, 240) with two spare lives and the score";
  const std::int64_t playing = sound.Mark();

  // Right flies right, level; letting go stops the angel.
  HoldUntil(
      {"Right"},
      [](const Image& s) {
        const Found angel = FlyingAngel(s);
        return angel.match > 0.85 && angel.x >= kAngelStartX + 48;
      },
      shown);
  ASSERT_TRUE(shown) << "holding Right did not move the angel right";
  Found rest;
  WaitForScreen(
      [&](const Image& s) {
        const Found now = FlyingAngel(s);
        const bool still = now.match > 0.85 && rest.match > 0.85 && now.x == rest.x;
        rest = now;
        return still;
      },
      // Two shots in a row must find it whole: generous, as a busy machine
      // takes its time over each, and a wave may pass in front of it.
      shown, 60s);
  ASSERT_TRUE(shown) << "the angel did not come to rest after Right was let go";
  EXPECT_EQ(rest.y, kAngelStartY) << "flying right keeps the height";
  EXPECT_GE(rest.x, kAngelStartX + 48);

  // Holding Z charges; the red flash shows the longest charge, and releasing
  // then fires the row of arrows with its own sound.
  ASSERT_TRUE(x.KeysDown({"z"}));
  const Image red = LeftHalf(Scenery::Get().AngelTile(4).Tinted(255, 0, 0));
  const Image flash = WaitForScreen(
      [&](const Image& s) {
        return FindAngel(s, red, {rest.x - 2, rest.y - 2, 5, 5}).match > 0.85;
      },
      shown, 30s);
  // Red comes at 90 frames of charge and the row needs 91: one frame more,
  // which any change on the screen (the clouds move every frame) proves.
  if (shown) WaitForScreen([&](const Image& s) { return s.pixels != flash.pixels; }, shown);
  if (!shown) {
    x.KeysUp({"z"});
    FAIL() << "holding Z never brought the red flash of a full charge";
  }
  const std::int64_t released = sound.Mark();
  ASSERT_TRUE(x.KeysUp({"z"}));

  // X pauses with the caption.
  HoldUntil(
      {"x"}, [](const Image& s) { return CaptionMatch(s, kPauseCaption) > 0.95; }, shown);
  ASSERT_TRUE(shown) << "no pause caption after X";
  const std::int64_t paused = sound.Mark();
  {
    SCOPED_TRACE("the sound of the start");
    ASSERT_TRUE(sound.WaitFor(AudioCapture::After(playing, 2.0), 30s));
    EXPECT_GT(
        sound.Presence(GameEffect("cursor33.wav"), pressed, AudioCapture::After(playing, 0.5)),
        kPlaying)
        << "the start chime";
    EXPECT_GT(sound.Measure(AudioCapture::After(playing, 1.0), AudioCapture::After(playing, 2.0))
                  .medianWindowRms,
              kAudibleRms)
        << "the tune goes on after the chime";
  }
  {
    SCOPED_TRACE("the sound of the release");
    // Searched for up to three seconds on: a busy machine's game may read
    // the release a good while after the key went up.
    ASSERT_TRUE(sound.WaitFor(AudioCapture::After(released, 4.0), 30s));
    const std::vector<double> beam = GameEffect("puu51.wav");
    const AudioCapture::Match row = sound.Find(beam, released, AudioCapture::After(released, 3.0));
    EXPECT_GT(row.correlation, kPlaying) << "the row of arrows' sound after the release";
    EXPECT_LT(sound.Presence(beam, AudioCapture::After(released, -1.2),
                             AudioCapture::After(released, -0.2)),
              kNotPlaying)
        << "... and not before it";
    const AudioCapture::Level before = sound.Measure(AudioCapture::After(released, -1.0), released);
    const AudioCapture::Level after = sound.Measure(row.onset, AudioCapture::After(row.onset, 1.0));
    // The row's sound lifts the loudest moment after the release to twice
    // the steady level before it; the tune's own swings and the enemies'
    // shots before the release can bring that down to one and a half.
    EXPECT_GT(after.loudestWindowRms, 1.2 * before.medianWindowRms) << "the release stands out";
  }
  ASSERT_TRUE(sound.WaitFor(AudioCapture::After(paused, 1.0), 30s));
  EXPECT_GT(sound.Measure(paused, AudioCapture::After(paused, 1.0)).medianWindowRms, kAudibleRms)
      << "the tune goes on during the pause";

  // X again resumes.
  HoldUntil(
      {"x"}, [](const Image& s) { return CaptionMatch(s, kPauseCaption) < 0.5; }, shown);
  ASSERT_TRUE(shown) << "the pause caption stayed after the second X";

  // X then Q gives the game up: the title again, and silence once the last
  // effects have rung out (none is longer than 1.3 s).
  HoldUntil(
      {"x"}, [](const Image& s) { return CaptionMatch(s, kPauseCaption) > 0.95; }, shown);
  ASSERT_TRUE(shown) << "no pause caption after X";
  const std::int64_t quit = sound.Mark();
  const Image title = HoldUntil(
      {"q"},
      [](const Image& s) { return TitleMatch(s) > 0.95 && CaptionMatch(s, kPauseCaption) < 0.5; },
      shown);
  ASSERT_TRUE(shown) << "Q in the pause did not return to the title";
  EXPECT_FALSE(HeartsShown(title, 1));
  ASSERT_TRUE(sound.WaitFor(AudioCapture::After(quit, 2.5), 30s));
  EXPECT_LE(sound.Measure(AudioCapture::After(quit, 1.8), AudioCapture::After(quit, 2.5)).peak,
            kSilentPeak)
      << "the tune stops with the return to the title";

  EXPECT_EQ(HoldUntilEnd({"Escape"}), 0);
  // A game given up is not a lost game: no record, and no best replay; it is
  // kept as the last replay, and nothing else is written.
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(Folder())) left.insert(entry.path().filename());
  EXPECT_EQ(left, (std::set<std::string>{"data", "replays"}));
  std::set<std::string> replays;
  for (const auto& entry : fs::directory_iterator(Folder() / "replays")) {
    replays.insert(entry.path().filename());
  }
  EXPECT_EQ(replays, std::set<std::string>{"last.replay"});
}

}  // namespace
}  // namespace e2e
