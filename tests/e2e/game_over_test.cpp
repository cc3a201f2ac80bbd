// A game lost in the real window: the angel left in the way of a wave's fire
// until the last life goes, the record file that this leaves behind, the
// game-over screen and the way back to the title.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "e2e/game_run.h"
#include "e2e/screen_checks.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using testsupport::RecordText;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first of the four progress digits.
std::vector<PlacedGlyph> ThousandsOfProgress(int thousands) { return {{7 + thousands, 576, 0}}; }

class LostGame : public GameRun {};

TEST_F(LostGame, LeavesItsScoreInTheRecordFileAndShowsTheGameOverScreen) {
  ASSERT_NO_FATAL_FAILURE(WaitForTitle());
  ASSERT_FALSE(fs::exists(RecordFile()));

  // Up held with Z starts at progress 2000, whose waves fire at the angel
  // from the first seconds; they find it wherever Up has carried it before
  // it is let go. Z stays held from then on, so the angel never shoots:
  // nothing is defeated and the score stays 0.
  ASSERT_TRUE(x.KeysDown({"Up", "z"}));
  bool shown = false;
  WaitForScreen(
      [](const Image& s) {
        return TitleMatch(s) < 0.5 && CaptionMatch(s, ThousandsOfProgress(2)) > 0.95;
      },
      shown);
  EXPECT_TRUE(x.KeysUp({"Up"}));
  if (!shown) {
    x.KeysUp({"z"});
    FAIL() << "Z with Up held did not start a game at progress 2000";
  }

  // The last life lost writes the record; the fall that follows lasts two
  // seconds, and Z must be up when it ends or the game-over screen would be
  // left at once.
  const auto end = std::chrono::steady_clock::now() + 120s;
  while (!fs::exists(RecordFile()) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(20ms);
  }
  const std::int64_t fell = sound.Mark();
  EXPECT_TRUE(x.KeysUp({"z"}));
  ASSERT_TRUE(fs::exists(RecordFile())) << "the angel was not brought down within two minutes";
  EXPECT_EQ(ReadBytes(RecordFile()), RecordText(0));

  const Image over = WaitForScreen(
      [](const Image& s) { return CaptionMatch(s, kGameOverCaption) > 0.95; }, shown, 30s);
  ASSERT_TRUE(shown) << "no game-over caption after the last life was lost";
  EXPECT_GT(CaptionMatch(over, ScoreDigits(0)), 0.95) << "the score the record holds";
  EXPECT_GT(CaptionMatch(over, ThousandsOfProgress(2)), 0.95);
  // The second stage rise at 2000 turned the sky to evening.
  EXPECT_GT(ShareOf(over, {0, 24, 640, 260}, kEveningSky, kTolerance), 0.5);
  // The jingle starts with the sound of the last life and is as loud, so how
  // well the sound's opening correlates with the mix depends on the moment;
  // the whole sound fitted at its onset shows it at the mixer's gain.
  const std::vector<double> lastLife = GameEffect("puu46.wav");
  ASSERT_TRUE(sound.WaitFor(AudioCapture::After(fell, 1.0 + static_cast<double>(lastLife.size()) / AudioCapture::kFramesPerSecond), 30s));
  const AudioCapture::Match heard =
      sound.Find(lastLife, AudioCapture::After(fell, -0.5), AudioCapture::After(fell, 0.5));
  EXPECT_NEAR(heard.gain, kEffectGain, kEffectGain / 3)
      << "the sound of the last life lost, best matched " << (heard.onset - fell) / 4 << " audio frames from the fall";

  // Z leaves the game-over screen for the title; the record stays as it is.
  HoldUntil(
      {"z"}, [](const Image& s) { return TitleMatch(s) > 0.95; }, shown);
  ASSERT_TRUE(shown) << "Z did not leave the game-over screen";
  EXPECT_EQ(HoldUntilEnd({"Escape"}), 0);
  EXPECT_EQ(ReadBytes(RecordFile()), RecordText(0));
  // The record and the replays were written in one piece each: no temporary
  // file is left beside them. The game set the record, so it is the best
  // replay as well as the last.
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(Folder())) left.insert(entry.path().filename());
  EXPECT_EQ(left, (std::set<std::string>{"data", kRecordName, "replays"}));
  std::set<std::string> replays;
  for (const auto& entry : fs::directory_iterator(Folder() / "replays")) {
    replays.insert(entry.path().filename());
  }
  EXPECT_EQ(replays, (std::set<std::string>{"best.replay", "last.replay"}));
  EXPECT_EQ(ReadBytes(Folder() / "replays/best.replay"), ReadBytes(Folder() / "replays/last.replay"));
}

}  // namespace
}  // namespace e2e
