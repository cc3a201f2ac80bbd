// The desktop game with a real score board (SQLite, on 127.0.0.1): a game
// lost in the window goes to the board by itself and is verified there with
// the score the game reached; with the board away it waits in the outbox
// and goes once the game starts again with the board back; a run the board
// refuses ends in replays/refused/ with the board's reason beside it. The
// game-over screen shows which, over the game's own picture. With no board
// set, the HTTP library is never loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <thread>

#include "board/board_server.h"
#include "e2e/game_run.h"
#include "e2e/screen_checks.h"
#include "replay/replay_text.h"
#include "support/files.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using boardtest::BoardServer;
using json = nlohmann::json;

// The sign of the board's panel on the game-over screen, and its colours.
constexpr Box kSign{220, 412, 28, 28};
constexpr Rgb kVerified{110, 230, 120};
constexpr Rgb kRefused{255, 96, 96};
constexpr Rgb kKept{255, 200, 80};
// Where the rank's label "#" and its first digit are drawn.
constexpr Box kRankLabel{264, 413, 14, 26};
constexpr Box kRank{283, 413, 14, 26};

bool SignShows(const Image& screen, const Rgb& colour) { return ShareOf(screen, kSign, colour, 4) > 0.04; }

using testsupport::Names;
using testsupport::Slurp;

// The first digit of the progress counter.
std::vector<PlacedGlyph> ThousandsOfProgress(int thousands) { return {{7 + thousands, 576, 0}}; }

// The board's view of run `id` once it has been judged (or after two minutes).
json Judged(const BoardServer& board, const std::string& id) {
  json run;
  const auto end = std::chrono::steady_clock::now() + 120s;
  while (std::chrono::steady_clock::now() < end) {
    const boardtest::Reply reply = board.Get("/api/v1/runs/" + id);
    run = json::parse(reply.body, nullptr, false);
    if (reply.status == 200 && run.is_object() && run["status"] != "queued") return run;
    std::this_thread::sleep_for(200ms);
  }
  return run;
}

std::int64_t ScoreOf(const std::string& text) {
  Replay replay;
  std::string error;
  EXPECT_TRUE(ParseReplay(text, "outbox", replay, error)) << error;
  return replay.header.score;
}

class BoardGame : public GameRun {
 protected:
  std::vector<std::string> GameArguments() const override { return {"--board", boardUrl}; }
  // The player's key is made in the test's own folder, never in a home's.
  std::vector<std::string> GameExtraEnvironment() const override {
    return {"XDG_DATA_HOME=" + (scratch.path() / "data-home").string()};
  }

  fs::path Replays() const { return Folder() / "replays"; }

  // Up held with Z starts at progress 2000, whose waves bring the angel down
  // while Z, held on, keeps it from shooting (see the game-over test); Z is
  // let go once the record is written, before the fall ends. The game-over
  // screen as it first shows.
  Image LoseAGame() {
    EXPECT_NO_FATAL_FAILURE(WaitForTitle());
    EXPECT_TRUE(x.KeysDown({"Up", "z"}));
    bool shown = false;
    WaitForScreen([](const Image& s) { return CaptionMatch(s, ThousandsOfProgress(2)) > 0.95; }, shown);
    EXPECT_TRUE(x.KeysUp({"Up"}));
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (!fs::exists(RecordFile()) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(x.KeysUp({"z"}));
    EXPECT_TRUE(fs::exists(RecordFile())) << "the angel was not brought down within two minutes";
    const Image over =
        WaitForScreen([](const Image& s) { return CaptionMatch(s, kGameOverCaption) > 0.95; }, shown, 30s);
    EXPECT_TRUE(shown) << "no game-over screen";
    return over;
  }

  // Waits for the panel's sign in `colour` on the game-over screen.
  bool PanelShows(const Rgb& colour, Image& screen) {
    bool shown = false;
    screen = WaitForScreen(
        [&](const Image& s) { return SignShows(s, colour) && CaptionMatch(s, kGameOverCaption) > 0.95; }, shown,
        90s);
    return shown;
  }

  std::string boardUrl;
};

// Whether the running game has a library whose file name holds `name` mapped.
bool MapsLibrary(pid_t pid, const std::string& name) {
  const std::string maps = Slurp("/proc/" + std::to_string(pid) + "/maps");
  EXPECT_FALSE(maps.empty()) << "the game's memory map could not be read";
  return maps.find(name) != std::string::npos;
}

// With no board set the game never loads the HTTP library, nor the TLS and
// other libraries that come with it: their memory is for players who send.
class GameWithNoBoard : public GameRun {};

TEST_F(GameWithNoBoard, NeverLoadsTheHttpLibrary) {
  ASSERT_NO_FATAL_FAILURE(WaitForTitle());
  EXPECT_FALSE(MapsLibrary(game.pid(), "libcurl"));
  EXPECT_EQ(HoldUntilEnd({"Escape"}), 0);
}

class GameWithBoard : public BoardGame {
 protected:
  GameWithBoard() { boardUrl = board.Url(); }
  BoardServer board{{"--verifiers", "1", "--rate-address", "0", "--rate-key", "0"}};
};

TEST_F(GameWithBoard, ALostGameIsVerifiedOnTheBoardWithItsScoreAndTheScreenSaysSo) {
  ASSERT_TRUE(board.Running());
  ASSERT_NO_FATAL_FAILURE(WaitForTitle());
  EXPECT_TRUE(MapsLibrary(game.pid(), "libcurl")) << "a board is set, yet the HTTP library is not loaded";
  ASSERT_NO_FATAL_FAILURE(LoseAGame());
  Image screen;
  ASSERT_TRUE(PanelShows(kVerified, screen)) << "the game-over screen never showed the run verified";
  // The only run on the board: rank 1, a lone upright stroke on the right.
  EXPECT_GT(ShareOf(screen, {kRank.x + 11, kRank.y + 2, 3, 22}, {240, 240, 240}, 4), 0.9);
  EXPECT_LT(ShareOf(screen, {kRank.x, kRank.y + 2, 3, 22}, {240, 240, 240}, 4), 0.1);
  // Labelled: a "#" before it, its two upright strokes lit and the gap between them not.
  EXPECT_GT(ShareOf(screen, {kRankLabel.x + 3, kRankLabel.y + 3, 3, 20}, {240, 240, 240}, 4), 0.9);
  EXPECT_GT(ShareOf(screen, {kRankLabel.x + 8, kRankLabel.y + 3, 3, 20}, {240, 240, 240}, 4), 0.9);
  EXPECT_LT(ShareOf(screen, {kRankLabel.x + 6, kRankLabel.y + 3, 2, 4}, {240, 240, 240}, 4), 0.1);

  // The run the board holds is the game's own replay, the score the game's.
  const std::string text = Slurp(Replays() / "last.replay");
  const json run = Judged(board, DigestText(text));
  ASSERT_EQ(run["status"], "verified") << run.dump();
  EXPECT_EQ(run["score"], ScoreOf(text));
  EXPECT_EQ(board.Get("/api/v1/runs/" + DigestText(text) + "/replay").body, text);
  EXPECT_TRUE(Names(Replays() / "outbox").empty()) << "a run the board took stays in the outbox";
  EXPECT_FALSE(fs::exists(Replays() / "refused"));

  // The panel goes with the game-over screen.
  bool shown = false;
  HoldUntil({"z"}, [](const Image& s) { return TitleMatch(s) > 0.95; }, shown);
  ASSERT_TRUE(shown);
  EXPECT_FALSE(SignShows(Shot(), kVerified));
  EXPECT_EQ(HoldUntilEnd({"Escape"}), 0);
}

class GameWithBoardAway : public BoardGame {
 protected:
  // Nothing listens on port 1 of this machine.
  GameWithBoardAway() { boardUrl = "http://127.0.0.1:1"; }
};

TEST_F(GameWithBoardAway, KeepsTheRunInTheOutboxAndSendsItWhenTheBoardIsBack) {
  ASSERT_NO_FATAL_FAILURE(LoseAGame());
  Image screen;
  ASSERT_TRUE(PanelShows(kKept, screen)) << "the game-over screen never said the run was kept";
  const std::string text = Slurp(Replays() / "last.replay");
  const std::string name = DigestText(text) + ".replay";
  EXPECT_EQ(Names(Replays() / "outbox"), std::set<std::string>{name});
  EXPECT_EQ(Slurp(Replays() / "outbox" / name), text);
  EXPECT_EQ(HoldUntilEnd({"Escape"}), 0);
  EXPECT_EQ(Names(Replays() / "outbox"), std::set<std::string>{name}) << "quitting lost the kept run";

  // The board back (at another address), the game started again: the run
  // goes before any game is played.
  BoardServer board{{"--verifiers", "1", "--rate-address", "0", "--rate-key", "0"}};
  ASSERT_TRUE(board.Running());
  boardUrl = board.Url();
  ASSERT_NO_FATAL_FAILURE(StartGame());
  const json run = Judged(board, DigestText(text));
  ASSERT_EQ(run["status"], "verified") << run.dump();
  EXPECT_EQ(run["score"], ScoreOf(text));
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (!Names(Replays() / "outbox").empty() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(Names(Replays() / "outbox").empty());
  EXPECT_EQ(HoldUntilEnd({"Escape"}), 0);
}

class GameWithStrictBoard : public BoardGame {
 protected:
  GameWithStrictBoard() { boardUrl = board.Url(); }
  // Re-plays nothing longer than 100 frames: every real game is refused.
  BoardServer board{{"--verifiers", "1", "--rate-address", "0", "--rate-key", "0", "--max-frames", "100"}};
};

TEST_F(GameWithStrictBoard, ARefusedRunEndsInRefusedWithTheBoardsReason) {
  ASSERT_TRUE(board.Running());
  ASSERT_NO_FATAL_FAILURE(LoseAGame());
  Image screen;
  ASSERT_TRUE(PanelShows(kRefused, screen)) << "the game-over screen never said the run was refused";
  const std::string text = Slurp(Replays() / "last.replay");
  const std::string id = DigestText(text);
  EXPECT_EQ(Names(Replays() / "refused"), (std::set<std::string>{id + ".reason", id + ".replay"}));
  EXPECT_EQ(Slurp(Replays() / "refused" / (id + ".replay")), text);
  EXPECT_NE(Slurp(Replays() / "refused" / (id + ".reason")).find("longer than 100 frames"), std::string::npos);
  EXPECT_TRUE(Names(Replays() / "outbox").empty());
  EXPECT_EQ(board.Get("/api/v1/runs/" + id).status, 404) << "the board stored a run it refused";
  EXPECT_EQ(HoldUntilEnd({"Escape"}), 0);
}

}  // namespace
}  // namespace e2e
