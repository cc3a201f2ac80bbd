// A run made on aarch64 is the run made here. The simulator cross-built for
// aarch64 with the project's flags (cmake/aarch64.cmake) and run under
// qemu-user reaches this machine's state hash at every checkpoint of random
// games started at every rank; a signed run of several games it keeps is the
// native simulator's byte for byte, and a board running here verifies it with
// the score it claims. A compiler fusing a multiply and an add on aarch64
// (built without -ffp-contract=off, 11 of the 15 games and the signed run
// differ, and the board refuses the run at its first checkpoint), or another
// C library's rounding creeping back into the rules, shows here.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "board/board_server.h"
#include "replay/replay_text.h"
#include "replay/signing.h"
#include "sim/sim_process.h"

namespace {

using nlohmann::json;

// The aarch64 simulator, as its emulator runs it.
const std::vector<std::string> kAarch64 = {CORVANET_QEMU_AARCH64, "-L", "/usr/aarch64-linux-gnu",
                                           CORVANET_AARCH64_SIM_PATH};

struct Game {
  std::uint32_t seed;
  std::string script;
};

// Random games, each started at one of the five ranks the title offers
// (nothing, or left, up, right or down held with Z) and played by random
// runs of the keys that steer and shoot, a pause now and then: the page's
// determinism test makes its games the same way. A generator of the test's
// own, so the scripts are the same on every run.
std::vector<Game> RandomGames(int count, int frames) {
  std::uint32_t state = 0x2545f491u;
  const auto next = [&state](std::uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % n;
  };
  const char* const starts[] = {"Z", "LZ", "UZ", "RZ", "DZ"};
  std::vector<Game> games;
  for (int g = 0; g < count; ++g) {
    std::string script = std::to_string(1 + next(40)) + " -\n1 " + starts[g % 5] + "\n";
    for (int length = 0; length < frames;) {
      const std::uint32_t run = 1 + next(90);
      std::string keys;
      for (const char key : {'U', 'D', 'L', 'R', 'Z'}) {
        if (next(3) == 0) keys += key;
      }
      if (next(60) == 0) keys = "X";
      script += std::to_string(run) + " " + (keys.empty() ? "-" : keys) + "\n";
      length += static_cast<int>(run);
    }
    games.push_back({1 + next(4000000000u), script});
  }
  return games;
}

// The state hashes of a run (--hashes -), by the simulator `simulator` in a
// fresh folder.
std::string Hashes(const std::vector<std::string>& simulator, const Game& game) {
  simtest::Sandbox box;
  box.Write("s.txt", game.script);
  const simtest::Outcome run =
      box.RunAs(simulator, {"--seed", std::to_string(game.seed), "--input", "s.txt", "--hashes", "-"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return run.out;
}

TEST(Aarch64, RandomGamesAtEveryRankReachThisMachinesStateHashAtEveryCheckpoint) {
  // Three games a rank, 5,400 frames each: nine checkpoints and the end.
  for (const Game& game : RandomGames(15, 5400)) {
    SCOPED_TRACE("seed " + std::to_string(game.seed));
    const std::string native = Hashes({CORVANET_SIM_PATH}, game);
    ASSERT_TRUE(native.starts_with("checkpoint 600 0x")) << native;
    EXPECT_EQ(Hashes(kAarch64, game), native);
  }
}

// One key's run of several games in a row, 6,120 frames, each game started
// at rank 4000 (down held with Z on the title): enemies aim at the angel,
// which sweeps the bottom row shooting, and lets go of Z now and then so that
// the coins it comes near are drawn in. A block that finds the game over
// leaves it with Z held; the release and the press that follow start the
// next game.
std::string SeveralGamesAtRank4000() {
  std::string script = "11 -\n1 DZ\n";
  for (int block = 0; block < 20; ++block) script += "100 LZ\n50 -\n100 RZ\n55 -\n1 DZ\n";
  return script;
}

constexpr const char* kPlayerKey = "3333333333333333333333333333333333333333333333333333333333333333";
constexpr std::uint64_t kFirstNonce = 40;

struct KeptRun {
  std::string last;    // replays/last.replay
  std::string best;    // replays/best.replay
  std::string hashes;  // --hashes -
};

KeptRun SignedRun(const std::vector<std::string>& simulator) {
  simtest::Sandbox box;
  box.Write("p.key", std::string(kPlayerKey) + "\n");
  chmod((box.Path() / "p.key").c_str(), 0600);
  box.Write("s.txt", SeveralGamesAtRank4000());
  const simtest::Outcome run = box.RunAs(
      simulator, {"--key", "p.key", "--seed", std::to_string(kFirstNonce), "--input", "s.txt", "--hashes", "-"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return {box.Read("replays/last.replay"), box.Read("replays/best.replay"), run.out};
}

Replay Parsed(const std::string& text) {
  Replay replay;
  std::string error;
  EXPECT_TRUE(ParseReplay(text, "replay", replay, error)) << error;
  return replay;
}

json Body(const boardtest::Reply& reply) {
  const json value = json::parse(reply.body, nullptr, false);
  return value.is_object() ? value : json::object();
}

TEST(Aarch64, ASignedRunOfSeveralGamesIsTheNativeRunAndABoardHereVerifiesIt) {
  const KeptRun arm = SignedRun(kAarch64);
  const KeptRun native = SignedRun({CORVANET_SIM_PATH});
  EXPECT_EQ(arm.hashes, native.hashes);
  EXPECT_EQ(arm.last, native.last);
  EXPECT_EQ(arm.best, native.best);

  // The last replay is a later game's alone: its nonce counts the games
  // before it, and it begins where that game's title began.
  const Replay last = Parsed(arm.last);
  ASSERT_EQ(last.header.format, 4);
  EXPECT_GE(last.header.nonce, kFirstNonce + 3) << "at least four games";
  EXPECT_GE(last.header.frames, 600) << "a game long enough for a checkpoint";

  boardtest::BoardServer board{{"--verifiers", "1", "--rate-address", "0", "--rate-key", "0"}};
  ASSERT_TRUE(board.Running());
  std::vector<std::string> kept = {arm.last};
  if (arm.best != arm.last) kept.push_back(arm.best);
  for (const std::string& text : kept) {
    const Replay replay = Parsed(text);
    SCOPED_TRACE("the game of nonce " + std::to_string(replay.header.nonce));
    EXPECT_GT(replay.header.score, 0);
    const boardtest::Reply submitted = board.Send("POST", "/api/v1/runs", text);
    ASSERT_EQ(submitted.status, 202) << submitted.body;
    const std::string id = Body(submitted).value("id", "");
    EXPECT_EQ(id, DigestText(text));
    const json run = Body(board.Judged(id));
    EXPECT_EQ(run.value("status", ""), "verified") << run.dump();
    EXPECT_EQ(run["score"], replay.header.score) << run.dump();
    EXPECT_EQ(run["frames"], replay.header.frames) << run.dump();
  }
}

}  // namespace
