// A lost game watched again: the game that set the record is played from
// replays/best.replay in the window, held at four times the speed, and ends
// on the same game-over screen as the game itself did, while the record and
// the replays stay exactly as they were. A bar over the frame says whose run
// it is, its score and how far it has come, and at its end what the keys do:
// X watches it again, Z plays.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <thread>

#include "e2e/game_run.h"
#include "e2e/overlay_text.h"
#include "e2e/screen_checks.h"
#include "support/files.h"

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

constexpr Rgb kBarText{240, 240, 240};

std::string BarLine(const Image& screen, int line) {
  return ReadOverlayLine(screen, kBarTextX, kWatchTextY + line * kOverlayLinePitch, kBarText);
}

// A number from the replay's header line "# NAME VALUE".
long long HeaderNumber(const std::string& text, const std::string& name) {
  std::smatch found;
  if (!std::regex_search(text, found, std::regex("(^|\n)# " + name + " ([0-9]+)\n"))) return -1;
  return std::stoll(found[2]);
}

// The frames played and in all that the bar's second line tells while the
// run plays; {-1, -1} when it says anything else.
std::pair<long long, long long> Progress(const Image& screen) {
  std::smatch found;
  const std::string line = BarLine(screen, 1);
  if (!std::regex_match(line, found, std::regex("FRAME ([0-9]+) / ([0-9]+)   ESC: STOP"))) return {-1, -1};
  return {std::stoll(found[1]), std::stoll(found[2])};
}

const std::string kEnded = "THE RUN HAS ENDED. Z: PLAY  X: WATCH AGAIN";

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
  // While it plays, the bar says whose run it is (no key signed it: the
  // file's name), its score, and the frames of its game shown of all there are.
  const std::string replayText = testsupport::Slurp(Folder() / "replays/best.replay");
  const long long frames = HeaderNumber(replayText, "frames") - HeaderNumber(replayText, "first frame");
  ASSERT_GT(frames, 0) << replayText.substr(0, 400);
  const Image early = WaitForScreen([](const Image& s) { return Progress(s).first > 0; }, shown, 60s);
  ASSERT_TRUE(shown) << "no progress on the watching bar: \"" << BarLine(early, 0) << "\" / \"" << BarLine(early, 1)
                     << "\"";
  EXPECT_EQ(BarLine(early, 0), "WATCHING BEST.REPLAY  SCORE 0");
  EXPECT_EQ(Progress(early).second, frames);
  const Image later = WaitForScreen([&](const Image& s) { return Progress(s).first > Progress(early).first; }, shown);
  EXPECT_TRUE(shown) << "the frames shown did not grow";
  EXPECT_LE(Progress(later).first, frames);

  // Tab held: four frames to each one shown, so the game's seconds of play
  // take a quarter of that.
  ASSERT_TRUE(x.KeysDown({"Tab"}));
  const Image again = WaitForScreen(
      [](const Image& s) { return CaptionMatch(s, kGameOverCaption) > 0.95 && BarLine(s, 1) == kEnded; }, shown,
      120s);
  x.KeysUp({"Tab"});
  EXPECT_TRUE(shown) << "the replay did not reach the game-over screen, with the bar saying so: \""
                     << BarLine(again, 1) << "\"";
  EXPECT_EQ(BarLine(again, 0), "WATCHING BEST.REPLAY  SCORE 0");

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

  // X at the end (taken once let go): the run from its start again, in a
  // window of its own.
  ASSERT_TRUE(x.KeysDown({"x"}));
  std::this_thread::sleep_for(500ms);
  x.KeysUp({"x"});
  const Image replayed = WaitForScreen(
      [](const Image& s) { return Progress(s).first >= 0 && CaptionMatch(s, kGameOverCaption) < 0.5; }, shown, 60s);
  ASSERT_TRUE(shown) << "X did not watch the run again: \"" << BarLine(replayed, 1) << "\"";
  ASSERT_TRUE(x.Focus(x.WaitForWindow(kCaption, 20s)));
  EXPECT_LT(Progress(replayed).first, frames);
  ASSERT_TRUE(x.KeysDown({"Tab"}));
  WaitForScreen([](const Image& s) { return BarLine(s, 1) == kEnded; }, shown, 120s);
  x.KeysUp({"Tab"});
  ASSERT_TRUE(shown) << "the run watched again did not end";

  // Z at the end (taken once let go, so the new game does not find it
  // held): a game of the player's own, from the title, with no bar, in the
  // same process started afresh.
  ASSERT_TRUE(x.KeysDown({"z"}));
  std::this_thread::sleep_for(500ms);
  x.KeysUp({"z"});
  const Image title = WaitForScreen([](const Image& s) { return TitleMatch(s) > 0.95; }, shown, 60s);
  ASSERT_TRUE(shown) << "Z at the end did not bring up the title";
  EXPECT_EQ(BarLine(title, 0), "");
  ASSERT_TRUE(x.Focus(x.WaitForWindow(kCaption, 20s)));
  EXPECT_TRUE(WaitForFrames(3)) << "the game after the replay stands still";
  // It plays: Z starts a game.
  HoldUntil({"z"}, [](const Image& s) { return TitleMatch(s) < 0.5; }, shown);
  EXPECT_TRUE(shown) << "Z did not start a game after the replay";

  // Escape ends it; nothing the game keeps has changed.
  EXPECT_TRUE(x.KeysDown({"Escape"}));
  EXPECT_EQ(watch.EndOrKill(20s), 0);
  x.KeysUp({"Escape"});
  EXPECT_EQ(Kept(Folder()), kept);
}

}  // namespace
}  // namespace e2e
