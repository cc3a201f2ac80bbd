// A lost game watched again: the game that set the record is played from
// replays/best.replay in the window, held at four times the speed, and ends
// on the same game-over screen as the game itself did, while the record and
// the replays stay exactly as they were.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

#include "e2e/game_run.h"
#include "e2e/screen_checks.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The first of the four progress digits.
std::vector<PlacedGlyph> ThousandsOfProgress(int thousands) { return {{7 + thousands, 576, 0}}; }

// Every file the game keeps, by name: its bytes and its modification time.
std::map<std::string, std::pair<std::string, long long>> Kept(const fs::path& folder) {
  std::map<std::string, std::pair<std::string, long long>> kept;
  for (const fs::path& path : {folder / kRecordName, folder / "replays/best.replay",
                               folder / "replays/last.replay"}) {
    std::ifstream in(path, std::ios::binary);
    struct stat info {};
    stat(path.c_str(), &info);
    kept[path.filename()] = {std::string(std::istreambuf_iterator<char>(in), {}),
                             info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
  }
  return kept;
}

class WatchedReplay : public GameRun {};

TEST_F(WatchedReplay, PlaysTheBestGameToTheSameGameOverScreenAndWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(WaitForTitle());

  // The lost game of the game-over test: Up with Z starts at progress 2000,
  // whose fire brings the angel down with Z held and 0 points.
  ASSERT_TRUE(x.KeysDown({"Up", "z"}));
  bool shown = false;
  WaitForScreen([](const Image& s) { return TitleMatch(s) < 0.5; }, shown);
  EXPECT_TRUE(x.KeysUp({"Up"}));
  const auto end = std::chrono::steady_clock::now() + 120s;
  while (!fs::exists(RecordFile()) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(x.KeysUp({"z"}));
  ASSERT_TRUE(fs::exists(RecordFile())) << "the angel was not brought down within two minutes";
  const Image over = WaitForScreen(
      [](const Image& s) { return CaptionMatch(s, kGameOverCaption) > 0.95; }, shown, 30s);
  ASSERT_TRUE(shown) << "no game-over caption after the last life was lost";
  EXPECT_EQ(HoldUntilEnd({"Escape"}), 0);
  ASSERT_TRUE(fs::exists(Folder() / "replays/best.replay"));
  const auto kept = Kept(Folder());

  testsupport::Child watch = testsupport::Start(
      {CORVANET_GAME_PATH, "--replay", "replays/best.replay"},
      {.folder = Folder(), .environment = GameEnvironment(x.name(), scratch.File("watch.raw"))});
  ASSERT_TRUE(watch.Started());
  const WindowId watched = x.WaitForWindow(kCaption, 60s);
  ASSERT_NE(watched, 0u) << "no window for the replay";
  ASSERT_TRUE(x.Focus(watched));
  // Tab held: four frames to each one shown, so the game's seconds of play
  // take a quarter of that.
  ASSERT_TRUE(x.KeysDown({"Tab"}));
  const Image again = WaitForScreen(
      [](const Image& s) { return CaptionMatch(s, kGameOverCaption) > 0.95; }, shown, 120s);
  x.KeysUp({"Tab"});
  EXPECT_TRUE(shown) << "the replay did not reach the game-over screen";

  EXPECT_GT(CaptionMatch(again, ScoreDigits(0)), 0.95) << "the score the record holds";
  EXPECT_GT(CaptionMatch(again, ThousandsOfProgress(2)), 0.95);
  // The score and every progress digit, read from the HUD, on the sky of
  // their stage: the state at the end is the one the game reached. (Bullets
  // still fly on the game-over screen, so the two shots differ between the
  // glyphs.)
  ASSERT_NE(ShownProgress(over), -1) << "no progress readable at the game's end";
  EXPECT_EQ(ShownProgress(again), ShownProgress(over));
  EXPECT_EQ(ShownScore(again), ShownScore(over));
  EXPECT_GT(ShareOf(again, {0, 24, 640, 260}, kEveningSky, kTolerance), 0.5);

  // Escape stops watching; nothing the game keeps has changed.
  EXPECT_TRUE(x.KeysDown({"Escape"}));
  EXPECT_EQ(watch.EndOrKill(20s), 0);
  x.KeysUp({"Escape"});
  EXPECT_EQ(Kept(Folder()), kept);
}

}  // namespace
}  // namespace e2e
