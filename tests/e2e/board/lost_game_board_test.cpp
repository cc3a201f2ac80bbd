// The desktop game with a real score board (SQLite, on 127.0.0.1): a game
// lost in the window goes to the board by itself and is verified there with
// the score the game reached; with the board away it waits in the outbox
// and goes once the game starts again with the board back; a run the board
// refuses ends in replays/refused/ with the board's reason beside it. The
// game-over screen shows which, over the game's own picture, in words read
// back glyph by glyph: the run's place and id, or the reason, or that it was
// kept. A name the board refuses is said on the title. With no board set,
// the HTTP library is never loaded.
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
#include "e2e/overlay_text.h"
#include "e2e/screen_checks.h"
#include "replay/replay_text.h"
#include "support/files.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using boardtest::BoardServer;
using json = nlohmann::json;

// Where the sign of the board's panel stands on the game-over screen (left in
// the panel, centred on its height, which follows its lines), its colours,
// and those of its words and of the board's notice.
constexpr Box kSign{70, 402, 28, 41};
constexpr Rgb kVerified{110, 230, 120};
constexpr Rgb kRefused{255, 96, 96};
constexpr Rgb kKept{255, 200, 80};
constexpr Rgb kText{240, 240, 240};
constexpr Rgb kNotice{255, 96, 96};

bool SignShows(const Image& screen, const Rgb& colour) { return ShareOf(screen, kSign, colour, 4) > 0.04; }

// The panel's lines: the first in the sign's colour, the others in white.
std::string PanelLine(const Image& screen, int line, const Rgb& first) {
  return ReadOverlayLine(screen, kPanelTextX, kPanelTextY + line * kOverlayLinePitch, line == 0 ? first : kText);
}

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
  // Every game sent, not only a new record, so that a second game no better
  // than the first goes to the board too.
  void SetUp() override {
    fs::create_directories(ConfigFolder());
    std::ofstream(ConfigFolder() / "settings.toml") << "[board]\nsubmit = \"every\"\n";
    BoardGame::SetUp();
  }
  BoardServer board{{"--verifiers", "1", "--rate-address", "0", "--rate-key", "0"}};
};

TEST_F(GameWithBoard, ALostGameIsVerifiedOnTheBoardWithItsScoreAndTheScreenSaysSo) {
  ASSERT_TRUE(board.Running());
  ASSERT_NO_FATAL_FAILURE(WaitForTitle());
  EXPECT_TRUE(MapsLibrary(game.pid(), "libcurl")) << "a board is set, yet the HTTP library is not loaded";
  ASSERT_NO_FATAL_FAILURE(LoseAGame());
  Image screen;
  ASSERT_TRUE(PanelShows(kVerified, screen)) << "the game-over screen never showed the run verified";

  // The run the board holds is the game's own replay, the score the game's.
  const std::string text = Slurp(Replays() / "last.replay");
  const json run = Judged(board, DigestText(text));
  ASSERT_EQ(run["status"], "verified") << run.dump();
  // The panel says what the board says: the only run on the board of its
  // start (the game began at progress 2000) is first there and the player's
  // best, and its id leads to its page.
  ASSERT_EQ(run["start"], 2000) << run.dump();
  bool ranked = false;
  for (const json& place : run["ranks"]) ranked = ranked || (place["start"] == 2000 && place["rank"] == 1);
  EXPECT_TRUE(ranked) << run.dump();
  EXPECT_EQ(PanelLine(screen, 0, kVerified), "VERIFIED: RANK 1 FROM START 2000");
  EXPECT_EQ(PanelLine(screen, 1, kVerified), "NEW BEST!");
  EXPECT_EQ(PanelLine(screen, 2, kVerified), "RUN " + DigestText(text));
  EXPECT_EQ(board.Get("/runs/" + DigestText(text)).status, 200) << "the id on the panel has no page";
  EXPECT_EQ(run["score"], ScoreOf(text));
  EXPECT_EQ(board.Get("/api/v1/runs/" + DigestText(text) + "/replay").body, text);
  EXPECT_TRUE(Names(Replays() / "outbox").empty()) << "a run the board took stays in the outbox";
  EXPECT_FALSE(fs::exists(Replays() / "refused"));

  // The panel goes with the game-over screen.
  bool shown = false;
  HoldUntil({"z"}, [](const Image& s) { return TitleMatch(s) > 0.95; }, shown);
  ASSERT_TRUE(shown);
  EXPECT_FALSE(SignShows(Shot(), kVerified));

  // A second game no better than the first: verified, not a new best, and
  // the player's best is the first run's score and rank.
  ASSERT_NO_FATAL_FAILURE(LoseAGame());
  ASSERT_TRUE(PanelShows(kVerified, screen))
      << "the second run was never shown verified; the panel says \"" << PanelLine(screen, 0, kRefused) << "\" / \""
      << PanelLine(screen, 1, kRefused) << "\"; " << ErrorOutput();
  const std::string second = Slurp(Replays() / "last.replay");
  ASSERT_NE(second, text);
  const json secondRun = Judged(board, DigestText(second));
  ASSERT_EQ(secondRun["status"], "verified") << secondRun.dump();
  ASSERT_LE(secondRun["score"], run["score"]) << "the second game beat the first: it would be the new best";
  EXPECT_EQ(PanelLine(screen, 0, kVerified), "VERIFIED FROM START 2000");
  EXPECT_EQ(PanelLine(screen, 1, kVerified), "YOUR BEST: " + run["score"].dump() + ", RANK 1");
  EXPECT_EQ(PanelLine(screen, 2, kVerified), "RUN " + DigestText(second));
  EXPECT_EQ(HoldUntilEnd({"Escape"}), 0);
}

// A name the board will not take (the form it keeps for keys without one)
// is said on the title, in short, and not over the game.
class GameWithRefusedName : public BoardGame {
 protected:
  GameWithRefusedName() { boardUrl = board.Url(); }
  std::vector<std::string> GameArguments() const override {
    return {"--board", boardUrl, "--name", "player 0a1b2c3d"};
  }
  BoardServer board{{"--verifiers", "1", "--rate-address", "0", "--rate-key", "0"}};
};

TEST_F(GameWithRefusedName, IsSaidOnTheTitle) {
  ASSERT_TRUE(board.Running());
  ASSERT_NO_FATAL_FAILURE(WaitForTitle());
  bool shown = false;
  const std::string said = "NAME REFUSED: LOOKS LIKE A KEY'S LABEL";
  const Image title = WaitForScreen(
      [&](const Image& s) { return ReadOverlayLine(s, kBarTextX, kNoticeTextY, kNotice) == said; }, shown, 30s);
  EXPECT_TRUE(shown) << "the title never said the name was refused; it shows \""
                     << ReadOverlayLine(title, kBarTextX, kNoticeTextY, kNotice) << "\"";
  EXPECT_GT(TitleMatch(title), 0.95) << "the notice covers the title picture";
  EXPECT_NE(ErrorOutput().find("the board did not take the name 'player 0a1b2c3d'"), std::string::npos);
  // A game begun: the notice is gone.
  HoldUntil({"z"}, [](const Image& s) { return TitleMatch(s) < 0.5; }, shown);
  ASSERT_TRUE(shown);
  EXPECT_EQ(ReadOverlayLine(Shot(), kBarTextX, kNoticeTextY, kNotice), "");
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
  EXPECT_EQ(PanelLine(screen, 0, kKept), "KEPT, WILL BE SENT");
  EXPECT_EQ(PanelLine(screen, 1, kKept), "THE BOARD IS AWAY OR BUSY");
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
  EXPECT_EQ(PanelLine(screen, 0, kRefused), "REFUSED BY THE BOARD");
  EXPECT_EQ(PanelLine(screen, 1, kRefused), "TOO LONG FOR THIS BOARD");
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
