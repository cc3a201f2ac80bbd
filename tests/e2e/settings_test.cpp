// The player's settings in the real game: the mute key heard in the captured
// sound, a settings file's own keys, a quick tap, and the window's scale.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "e2e/game_run.h"
#include "e2e/screen_checks.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool TitleGone(const Image& s) { return TitleMatch(s) < 0.5; }

class SoundKeys : public GameRun {};

TEST_F(SoundKeys, MSilencesTheGameAndBringsItBackAndTheLastChangeIsSaved) {
  ASSERT_NO_FATAL_FAILURE(WaitForTitle());
  bool shown = false;
  HoldUntil({"z"}, TitleGone, shown);
  ASSERT_TRUE(shown) << "Z did not start a game";
  const std::int64_t playing = sound.Mark();
  ASSERT_TRUE(sound.WaitFor(AudioCapture::After(playing, 1.0), 30s));
  ASSERT_GT(sound.Measure(playing, AudioCapture::After(playing, 1.0)).medianWindowRms, kAudibleRms)
      << "the tune is not heard in play";

  // The sound is judged from the first frame that shows the key taken, not
  // from the tap: on a busy machine the game may take its time to read the
  // key, and the sound mixed until then is rightly heard.
  ASSERT_TRUE(x.Tap("m"));
  WaitForScreen([](const Image& s) { return IndicatorMatch(s, true) > 0.95; }, shown);
  ASSERT_TRUE(shown) << "M did not show the muted speaker";
  // The capture lags the game by what the audio thread has mixed but not yet
  // written, which on a loaded machine can be more than a second: so the
  // test looks for the silence within a few seconds of the indicator, and
  // then for it to last. A playing tune is never silent for a whole second.
  const std::int64_t shownMuted = sound.Mark();
  const std::int64_t lastStart = AudioCapture::After(shownMuted, 8.0);
  std::int64_t silentFrom = -1;
  for (std::int64_t start = shownMuted; start <= lastStart && silentFrom < 0;
       start = AudioCapture::After(start, 0.25)) {
    ASSERT_TRUE(sound.WaitFor(AudioCapture::After(start, 1.0), 30s));
    if (sound.Measure(start, AudioCapture::After(start, 1.0)).peak <= kSilentPeak) silentFrom = start;
  }
  ASSERT_GE(silentFrom, 0) << "the game is heard after M";
  const std::int64_t stillMuted = AudioCapture::After(silentFrom, 1.0);
  ASSERT_TRUE(sound.WaitFor(AudioCapture::After(stillMuted, 1.0), 30s));
  EXPECT_LE(sound.Measure(stillMuted, AudioCapture::After(stillMuted, 1.0)).peak, kSilentPeak)
      << "the game is heard again while muted";

  ASSERT_TRUE(x.Tap("m"));
  WaitForScreen([](const Image& s) { return IndicatorMatch(s, false) > 0.95; }, shown);
  ASSERT_TRUE(shown) << "a second M did not show the speaker at full level";
  const std::int64_t back = AudioCapture::After(sound.Mark(), 0.3);
  ASSERT_TRUE(sound.WaitFor(AudioCapture::After(back, 1.0), 30s));
  EXPECT_GT(sound.Measure(back, AudioCapture::After(back, 1.0)).medianWindowRms, kAudibleRms)
      << "the tune did not come back with a second M";
  // Each change is saved once the indicator has gone.
  const fs::path saved = ConfigFolder() / "settings.toml";
  const auto giveUp = std::chrono::steady_clock::now() + 10s;
  while (ReadText(saved) != "[audio]\nmute = false\n" && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(ReadText(saved), "[audio]\nmute = false\n");

  // Muted once more, and the game quit straight away: saved on the way out.
  ASSERT_TRUE(x.Tap("m"));
  EXPECT_TRUE(WaitForFrames(2));
  EXPECT_EQ(HoldUntilEnd({"Escape"}), 0);
  EXPECT_EQ(ReadText(saved), "[audio]\nmute = true\n");
  EXPECT_EQ(ErrorOutput().find("corvanet: "), std::string::npos) << ErrorOutput();
}

// A settings file that moves the shot to Space, with one entry it refuses.
class OwnKeys : public GameRun {
 protected:
  void SetUp() override {
    fs::create_directories(ConfigFolder());
    std::ofstream(ConfigFolder() / "settings.toml") << kSettings;
    GameRun::SetUp();
  }
  static constexpr const char* kSettings =
      "# the shot on the space bar\n[keys]\nshot = [\"Space\"]\n[audio]\nmusic = 500\n";
};

TEST_F(OwnKeys, SpaceStartsAGameAndZNoLonger) {
  ASSERT_NO_FATAL_FAILURE(WaitForTitle());
  ASSERT_TRUE(x.KeysDown({"z"}));
  EXPECT_TRUE(WaitForFrames(5));
  ASSERT_TRUE(x.KeysUp({"z"}));
  EXPECT_TRUE(WaitForFrames(2));
  EXPECT_GT(TitleMatch(Shot()), 0.95) << "Z still starts a game";

  bool shown = false;
  HoldUntil({"space"}, TitleGone, shown);
  EXPECT_TRUE(shown) << "Space did not start a game";

  EXPECT_EQ(HoldUntilEnd({"Escape"}), 0);
  const std::string said = ErrorOutput();
  EXPECT_NE(said.find("settings.toml:5: audio.music must be a whole number from 0 to 100; using 100"),
            std::string::npos)
      << said;
  // One line of the game's own; SDL's disk audio driver adds its warnings.
  EXPECT_EQ(said.find("corvanet: "), said.rfind("corvanet: ")) << said;
  EXPECT_EQ(ReadText(ConfigFolder() / "settings.toml"), kSettings) << "the file was touched";
}

class QuickTap : public GameRun {};

TEST_F(QuickTap, ATapOfZShorterThanAFrameStartsAGame) {
  ASSERT_NO_FATAL_FAILURE(WaitForTitle());
  // xdotool's key: down and up again a few milliseconds apart.
  ASSERT_TRUE(x.Tap("z"));
  bool shown = false;
  WaitForScreen(TitleGone, shown, 5s);
  EXPECT_TRUE(shown) << "the tap was lost";
}

class ScaledWindow : public GameRun {
 protected:
  ScaledWindow() : GameRun(1600, 1200) {}
  std::vector<std::string> GameArguments() const override { return {"--scale", "2"}; }
};

TEST_F(ScaledWindow, ScaleTwoOpensTwiceTheSize) {
  int width = 0;
  int height = 0;
  ASSERT_TRUE(x.WindowSize(window, width, height));
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 960);
}

}  // namespace
}  // namespace e2e
