// `corvanet --submit`, `--board-top`, `--join-code` and `--join` against a
// real board (SQLite, on 127.0.0.1): the exit code, what is printed, and
// where a run not taken is kept, as a table of cases.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <thread>

#include "board/board_server.h"
#include "replay/signing.h"
#include "sim/sim_process.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using boardtest::BoardServer;

struct Outcome {
  int code = -1;
  std::string out, err;
};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A run of the simulator: signed under a fixed key (the same game every
// time), or unsigned.
std::string SimulatedRun(bool signedRun) {
  simtest::Sandbox box;
  box.Write("p.key", std::string(64, '3') + "\n");
  chmod((box.Path() / "p.key").c_str(), 0600);
  box.Write("s.txt", "11 -\n1 Z\n6000 -\n");
  std::vector<std::string> args = {"--seed", "11", "--input", "s.txt"};
  if (signedRun) args.insert(args.begin(), {"--key", "p.key"});
  const simtest::Outcome run = box.Run(args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return box.Read("replays/last.replay");
}

// The game in `folder` with no display (none is needed), its own data folder
// under `folder`/home.
Outcome RunGame(const fs::path& folder, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {CORVANET_GAME_PATH};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  testsupport::Child game = testsupport::Start(
      argv, {.folder = folder,
             .environment = {"DISPLAY=:9999", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy",
                             "XDG_DATA_HOME=" + (folder / "home").string(),
                             "XDG_CONFIG_HOME=" + (folder / "config").string()},
             .output = (folder / "out").string(),
             .errors = (folder / "err").string()});
  Outcome outcome;
  outcome.code = game.EndOrKill(120s);
  outcome.out = Slurp(folder / "out");
  outcome.err = Slurp(folder / "err");
  return outcome;
}

void Put(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

TEST(SubmitCommand, ExitCodesAndWhatIsPrinted) {
  BoardServer board{{"--verifiers", "1", "--rate-address", "0", "--rate-key", "0"}};
  // Re-plays nothing longer than 100 frames.
  BoardServer strict{{"--verifiers", "0", "--rate-address", "0", "--rate-key", "0", "--max-frames", "100"}};
  ASSERT_TRUE(board.Running());
  ASSERT_TRUE(strict.Running());
  const std::string run = SimulatedRun(true);
  const std::string unsignedRun = SimulatedRun(false);
  std::string forged = run;
  // A better score than was played: the signature no longer holds.
  forged.replace(forged.find("\n# score "), 9, "\n# score 9");
  const std::string id = DigestText(run);
  const std::string away = "http://127.0.0.1:1";

  struct Case {
    const char* what;
    std::string file;                 // written as run.replay; empty: none
    std::vector<std::string> args;    // after --submit run.replay, unless they start with "-"
    int code;
    std::string out;  // the start of standard output
    std::string err;  // found in standard error
    bool kept = false;  // left in the outbox
    bool verdict = false;  // the board's verdict follows on a second line
  };
  const Case cases[] = {
      {"accepted", run, {"--board", board.Url()}, 0, id + " queued\n", "", false, true},
      {"sent again: known", run, {"--board", board.Url()}, 0, id + " ", "", false, true},
      {"a settings file's board", run, {"--settings", "s.toml"}, 0, id + " ", "", false, true},
      {"refused: too long", run, {"--board", strict.Url()}, 1, id + " refused", "longer than 100 frames"},
      {"refused: unsigned", unsignedRun, {"--board", board.Url()}, 1, "", "signed replays (formats 2 and 4) only"},
      {"signature broken", forged, {"--board", board.Url()}, 2, "", "bad signature"},
      {"damaged file", "not a replay\n", {"--board", board.Url()}, 2, "", "run.replay:1"},
      {"no such file", "", {"--board", board.Url()}, 2, "", "cannot read"},
      {"no board", run, {}, 2, "", "no score board"},
      {"not an address", run, {"--board", "ftp://x"}, 2, "", "--board: bad value"},
      {"with --replay", run, {"--board", board.Url(), "--replay", "run.replay"}, 2, "", "each want"},
      {"board away", run, {"--board", away}, 3, id + " kept", "board unreachable", true},
  };
  // The verdict's line: the run's place on the board of its start (a fresh
  // one), first there and so the player's best, with its score.
  const auto verdictLine = [&] {
    const auto judged = nlohmann::json::parse(board.Get("/api/v1/runs/" + id).body, nullptr, false);
    return id + " verified rank 1 start 0 best " + std::to_string(judged.value("score", -1)) +
           " best-rank 1 new-best\n";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir scratch;
    if (!c.file.empty()) Put(scratch.path() / "run.replay", c.file);
    Put(scratch.path() / "s.toml", "[board]\nurl = \"" + board.Url() + "\"\n");
    std::vector<std::string> args = {"--submit", "run.replay"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome outcome = RunGame(scratch.path(), args);
    EXPECT_EQ(outcome.code, c.code) << outcome.err;
    EXPECT_EQ(outcome.out.rfind(c.out, 0), 0u) << outcome.out;
    if (c.verdict) {
      const std::size_t second = outcome.out.find('\n') + 1;
      EXPECT_EQ(outcome.out.substr(second), verdictLine()) << outcome.out;
    }
    EXPECT_NE(outcome.err.find(c.err), std::string::npos) << outcome.err;
    const fs::path outbox = scratch.path() / "home/corvanet/replays/outbox";
    EXPECT_EQ(fs::exists(outbox / (id + ".replay")), c.kept);
    if (c.kept) {
      EXPECT_EQ(Slurp(outbox / (id + ".replay")), run);
    }
  }

  // The board's top ten once the run is verified; a board away is exit 3.
  testsupport::TempDir scratch;
  Outcome top;
  for (int tries = 0; tries < 600; ++tries) {
    top = RunGame(scratch.path(), {"--board-top", "--board", board.Url()});
    if (top.out.find("(no verified") == std::string::npos) break;
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_EQ(top.code, 0) << top.err;
  const auto verdict = nlohmann::json::parse(board.Get("/api/v1/runs/" + id).body);
  ASSERT_EQ(verdict["status"], "verified");
  EXPECT_NE(top.out.find("   1  " + std::string(10 - std::to_string(verdict["score"].get<int>()).size(), ' ') +
                         std::to_string(verdict["score"].get<int>())),
            std::string::npos)
      << top.out;
  EXPECT_EQ(RunGame(scratch.path(), {"--board-top", "--board", away}).code, 3);
  // --replay from the board: the run it holds is read whole, and only then
  // does the window fail to open (no display here); one it does not hold is
  // refused first.
  const Outcome watched = RunGame(scratch.path(), {"--replay", board.Url() + "/api/v1/runs/" + id + "/replay"});
  EXPECT_EQ(watched.code, 255) << watched.err;
  const Outcome unknown =
      RunGame(scratch.path(), {"--replay", board.Url() + "/api/v1/runs/" + std::string(32, '0') + "/replay"});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_NE(unknown.err.find("no such run"), std::string::npos) << unknown.err;
  EXPECT_EQ(RunGame(scratch.path(), {"--board-top"}).code, 2);
}

// Two players' folders, two keys: one prints its code, the other joins it;
// the board then holds them as one player. A spent code, a board away and a
// code that is none each end with their own exit code.
TEST(SubmitCommand, JoinCodeAndJoinMakeTwoKeysOnePlayer) {
  BoardServer board{{"--verifiers", "0", "--rate-address", "0", "--rate-key", "0"}};
  ASSERT_TRUE(board.Running());
  testsupport::TempDir offering, joining;
  const Outcome shown = RunGame(offering.path(), {"--join-code"});
  ASSERT_EQ(shown.code, 0) << shown.err;
  std::string code = shown.out;
  while (!code.empty() && code.back() == '\n') code.pop_back();
  ASSERT_TRUE(code.starts_with("cj1_")) << code;
  EXPECT_NE(shown.err.find("10 minutes"), std::string::npos) << shown.err;
  const std::string offeringKey = code.substr(4, 64);

  const Outcome joined = RunGame(joining.path(), {"--board", board.Url(), "--join", code});
  ASSERT_EQ(joined.code, 0) << joined.err;
  EXPECT_EQ(joined.out, "joined: player " + offeringKey.substr(0, 8) + ", 2 keys\n");
  const auto player = nlohmann::json::parse(board.Get("/api/v1/players/" + offeringKey).body);
  ASSERT_EQ(player["keys"].size(), 2u) << player;
  // The joining key is the one kept in the joining player's folder.
  EXPECT_EQ(Slurp(joining.path() / "home" / "corvanet" / "player.key").size(), 65u);

  const struct {
    const char* what;
    std::vector<std::string> arguments;
    int code;
    const char* says;
  } cases[] = {
      {"a spent code", {"--board", board.Url(), "--join", code}, 1, "used already"},
      {"no board answering", {"--board", "http://127.0.0.1:1", "--join", code}, 3, "unreachable"},
      {"not a code", {"--board", board.Url(), "--join", "cj1_" + offeringKey}, 2, "bad value"},
      {"no board at all", {"--join", code}, 2, "no score board"},
  };
  for (const auto& refused : cases) {
    SCOPED_TRACE(refused.what);
    const Outcome outcome = RunGame(joining.path(), refused.arguments);
    EXPECT_EQ(outcome.code, refused.code) << outcome.err;
    EXPECT_NE(outcome.err.find(refused.says), std::string::npos) << outcome.err;
  }
  EXPECT_EQ(nlohmann::json::parse(board.Get("/api/v1/players/" + offeringKey).body)["keys"].size(), 2u);
}

}  // namespace
