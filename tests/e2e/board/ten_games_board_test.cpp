// Ten games in a row in one run of the desktop game, played with real keys,
// the board (SQLite, on 127.0.0.1) set in the player's settings file with
// every game sent: each lost game goes to the board by itself and is
// verified there, and each replay holds that game alone (format 4, a nonce
// of its own that grows from game to game, its own title frames and its own
// game's frames), never the run so far.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "board/board_server.h"
#include "e2e/game_run.h"
#include "e2e/screen_checks.h"
#include "replay/replay_text.h"
#include "replay/signing.h"
#include "support/files.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using boardtest::BoardServer;
using json = nlohmann::json;

constexpr int kGames = 10;
// Longer than this the steering lets go, and an idle angel is shot down
// within seconds at rank 4000, so no game runs on for long.
constexpr auto kSteering = 30s;

template <typename Condition>
bool Within(std::chrono::seconds limit, Condition condition) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

class TenGamesWithBoard : public GameRun {
 protected:
  // The board as a player sets it: in the settings file, every game sent.
  void SetUp() override {
    ASSERT_TRUE(board.Running());
    fs::create_directories(ConfigFolder());
    std::ofstream(ConfigFolder() / "settings.toml") << "[board]\nurl = \"" << board.Url()
                                                     << "\"\nsubmit = \"every\"\n";
    GameRun::SetUp();
  }
  // The player's key is made in the test's own folder, never in a home's.
  std::vector<std::string> GameExtraEnvironment() const override {
    return {"XDG_DATA_HOME=" + (scratch.path() / "data-home").string()};
  }

  fs::path Replays() const { return Folder() / "replays"; }

  // The replay the game wrote for its last lost game, once it is another
  // than `before` and reads as a replay.
  bool NextReplay(const std::string& before, std::string& text, Replay& replay) const {
    return Within(30s, [&] {
      text = testsupport::Slurp(Replays() / "last.replay");
      std::string error;
      return text != before && ParseReplay(text, "last.replay", replay, error);
    });
  }

  // Down held as Z goes down starts a game at rank 4000.
  void StartAtRank4000() {
    ASSERT_NO_FATAL_FAILURE(WaitForTitle());
    ASSERT_TRUE(x.KeysDown({"Down"}));
    // A frame sees Down (and Z, let go on the game-over screen, up) before Z goes down.
    ASSERT_TRUE(WaitForFrames(2));
    bool shown = false;
    HoldUntil({"z"}, [](const Image& s) { return TitleMatch(s) < 0.5 && ShownProgress(s) >= 4000; }, shown);
    EXPECT_TRUE(x.KeysUp({"Down"}));
    ASSERT_TRUE(shown) << "no game at rank 4000 began";
  }

  // Random steering, a new choice every 100 to 400 ms, until the game-over
  // screen shows; the arrows are up again after it.
  void SteerUntilLost(std::mt19937& random) {
    const std::vector<std::string> arrows = {"Up", "Down", "Left", "Right"};
    std::vector<std::string> held;
    const auto start = std::chrono::steady_clock::now();
    bool lost = false;
    while (!lost && std::chrono::steady_clock::now() < start + kSteering + 120s) {
      if (!held.empty()) {
        ASSERT_TRUE(x.KeysUp(held));
      }
      held.clear();
      if (std::chrono::steady_clock::now() < start + kSteering) {
        const std::size_t vertical = random() % 3;
        const std::size_t horizontal = random() % 3;
        if (vertical > 0) held.push_back(arrows[vertical - 1]);
        if (horizontal > 0) held.push_back(arrows[horizontal + 1]);
      }
      if (!held.empty()) {
        ASSERT_TRUE(x.KeysDown(held));
      }
      WaitForScreen([](const Image& s) { return CaptionMatch(s, kGameOverCaption) > 0.95; }, lost,
                    std::chrono::milliseconds(100 + random() % 300));
    }
    if (!held.empty()) {
      EXPECT_TRUE(x.KeysUp(held));
    }
    ASSERT_TRUE(lost) << "the game never ended";
  }

  BoardServer board{{"--verifiers", "1"}};
};

TEST_F(TenGamesWithBoard, EachGameIsSentVerifiedAndItsReplayHoldsThatGameAlone) {
  std::mt19937 random(20261214);
  std::vector<std::string> kept;
  for (int played = 0; played < kGames; ++played) {
    SCOPED_TRACE("game " + std::to_string(played + 1));
    ASSERT_NO_FATAL_FAILURE(StartAtRank4000());
    ASSERT_NO_FATAL_FAILURE(SteerUntilLost(random));
    std::string text;
    Replay replay;
    ASSERT_TRUE(NextReplay(kept.empty() ? std::string() : kept.back(), text, replay))
        << "no replay of the game was written";
    kept.push_back(text);
    // Z leaves the game-over screen.
    bool shown = false;
    HoldUntil({"z"}, [](const Image& s) { return TitleMatch(s) > 0.95; }, shown);
    ASSERT_TRUE(shown) << "Z did not leave the game-over screen";
  }

  // Every run left the outbox for the board, which verified each.
  EXPECT_TRUE(Within(120s, [&] { return testsupport::Names(Replays() / "outbox").empty(); }))
      << "runs still wait in the outbox";
  EXPECT_FALSE(fs::exists(Replays() / "refused"));
  std::uint64_t lastNonce = 0;
  std::int64_t allFrames = 0;
  std::string lengths;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    SCOPED_TRACE("run " + std::to_string(i + 1));
    const std::string id = DigestText(kept[i]);
    json run;
    EXPECT_TRUE(Within(120s, [&] {
      run = json::parse(board.Get("/api/v1/runs/" + id).body, nullptr, false);
      return run.is_object() && run.contains("status") && run["status"] != "queued";
    })) << run.dump();
    EXPECT_EQ(run["status"], "verified") << run.dump();
    EXPECT_EQ(board.Get("/api/v1/runs/" + id + "/replay").body, kept[i]);

    Replay replay;
    std::string error;
    ASSERT_TRUE(ParseReplay(kept[i], "replay", replay, error)) << error;
    const ReplayHeader& header = replay.header;
    EXPECT_EQ(header.format, 4);
    EXPECT_EQ(run["score"], header.score);
    if (i > 0) {
      EXPECT_GT(header.nonce, lastNonce);
    }
    lastNonce = header.nonce;
    // Its own title frames, then its own game: never the run's frames
    // before the game-over screen it came from.
    EXPECT_LT(header.firstFrame, 600);
    EXPECT_GT(header.frames - header.firstFrame, 60);
    EXPECT_LT(header.frames, 3000);
    allFrames += header.frames;
    lengths += " " + std::to_string(header.firstFrame) + "+" + std::to_string(header.frames - header.firstFrame);
  }
  // The run as a whole was far longer than any one replay.
  EXPECT_GT(allFrames, 3000);
  std::cout << "each replay's title and game frames:" << lengths << "\n";
  EXPECT_EQ(HoldUntilEnd({"Escape"}), 0);
}

}  // namespace
}  // namespace e2e
