// The board's shared work under a sender who takes too much, over real HTTP
// on 127.0.0.1: the verifiers' queue shared among keys and addresses, so a
// flood of long runs holds only its sender's verdicts, and a quota of stored
// bytes per key. Runs are sent to a board that verifies nothing, then one
// `work` process verifies them; with one verifier its log lists the verdicts
// in the order the runs were taken, whatever each re-play costs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/board_runs.h"
#include "board/board_server.h"
#include "platform/platform.h"
#include "replay/replay_text.h"
#include "replay/signing.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace {

using namespace boardtest;
using nlohmann::json;

constexpr const char* kHonestKey = "1111111111111111111111111111111111111111111111111111111111111111";
const std::string kScript = "11 -\n1 Z\n6000 -\n";

// A board that takes runs and verifies none, its client's address whatever
// X-Forwarded-For says (the test is its trusted proxy).
std::vector<std::string> TakingOnly(std::vector<std::string> more) {
  std::vector<std::string> flags = {"--rate-address", "0", "--rate-key", "0", "--verifiers", "0",
                                    "--trusted-proxy", "127.0.0.1"};
  flags.insert(flags.end(), more.begin(), more.end());
  return flags;
}

Reply PostFrom(const BoardServer& board, const std::string& address, const std::string& replay) {
  return board.Raw("POST /api/v1/runs HTTP/1.1\r\nHost: t\r\nConnection: close\r\nX-Forwarded-For: " + address +
                   "\r\nContent-Length: " + std::to_string(replay.size()) + "\r\n\r\n" + replay);
}

// One verifier on the board's store, its log in `log`.
testsupport::Child Worker(const BoardServer& board, const std::string& log, std::vector<std::string> more = {}) {
  std::vector<std::string> argv = {CORVANET_BOARD_PATH, "work", "--db", board.DbUrl(), "--verifiers", "1"};
  argv.insert(argv.end(), more.begin(), more.end());
  testsupport::Launch launch;
  launch.errors = log;
  return testsupport::Start(argv, launch);
}

// The runs the worker's log says it re-played, in its order.
std::vector<std::string> ReplayedInOrder(const std::string& log) {
  std::ifstream file(log);
  std::vector<std::string> ids;
  const std::string mark = "re-played run ";
  for (std::string line; std::getline(file, line);) {
    const std::size_t at = line.find(mark);
    if (at != std::string::npos) ids.push_back(line.substr(at + mark.size(), line.find(':', at) - at - mark.size()));
  }
  return ids;
}

// A bomb: about a million frames claimed (200 games started and lost), each
// bomb's keys its own (idle frames after its end), signed by `key`. Its
// first checkpoint is false, so its re-play is short: what the order is
// made from is the frames it claims, which are what a true one would cost.
std::string Bomb(const PlayerKey& key, int number) {
  Replay replay = Parsed(SimulatedRun(kHonestKey, kScript));
  for (int game = 0; game < 200; ++game) {
    replay.script.runs.push_back({1, {kPadZ, false, false}});
    replay.script.runs.push_back({10, {}});
    replay.script.runs.push_back({1, {kPadZ, false, false}});
    replay.script.runs.push_back({4988, {}});
  }
  replay.script.runs.push_back({number + 1, {}});
  replay.header.frames = replay.script.Length();
  replay.header.checkpoints.resize(static_cast<std::size_t>(replay.header.frames / kCheckpointFrames),
                                   replay.header.checkpoints.back());
  replay.header.checkpoints[0] ^= 1;
  return SignedBy(replay, key);
}

// Where run `id` stands in `order`; its size when it is not there.
std::size_t PlaceOf(const std::vector<std::string>& order, const std::string& id) {
  return static_cast<std::size_t>(std::find(order.begin(), order.end(), id) - order.begin());
}

// Five bombs queued by one sender, then one honest two-minute run: the honest
// run is re-played first or second (after the bomb it ties with on the
// queue's clock), never behind the whole flood, however the flood is spread
// over keys or addresses.
TEST(BoardQueue, AFloodFromOneSenderHoldsOnlyItsOwnVerdicts) {
  constexpr int kBombs = 5;
  const std::string honest = SimulatedRun(kHonestKey, kScript);
  const struct {
    const char* flood;
    bool manyKeys;
    bool manyAddresses;
  } cases[] = {
      {"one key from one address", false, false},
      {"a key of its own for each bomb, from one address", true, false},
      {"one key, each bomb from an address of its own", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flood);
    BoardServer board(TakingOnly({}));
    ASSERT_TRUE(board.Running());
    std::vector<std::string> bombs;
    for (int i = 0; i < kBombs; ++i) {
      const std::string bomb = Bomb(FixedKey(static_cast<char>(c.manyKeys ? 0x20 + i : 0x22)), i);
      const Reply sent = PostFrom(board, c.manyAddresses ? "192.0.2." + std::to_string(10 + i) : "192.0.2.10", bomb);
      ASSERT_EQ(sent.status, 202) << sent.body;
      bombs.push_back(Body(sent)["id"]);
    }
    const Reply sent = PostFrom(board, "198.51.100.7", honest);
    ASSERT_EQ(sent.status, 202) << sent.body;
    const std::string id = Body(sent)["id"];

    testsupport::TempDir folder;
    testsupport::Child worker = Worker(board, folder.File("work.log"));
    ASSERT_TRUE(worker.Started());
    EXPECT_EQ(Verdict(board, id)["status"], "verified");
    for (const std::string& bomb : bombs) EXPECT_EQ(Verdict(board, bomb)["status"], "rejected");
    worker.Terminate(std::chrono::seconds(30));
    const std::vector<std::string> order = ReplayedInOrder(folder.File("work.log"));
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kBombs + 1));
    EXPECT_LE(PlaceOf(order, id), 1u) << "first in, first out would put it last, at " << kBombs;
    for (std::size_t i = 1; i < bombs.size(); ++i) {
      EXPECT_LT(PlaceOf(order, bombs[i - 1]), PlaceOf(order, bombs[i])) << "the flood's own order kept";
    }
  }
}

// The share is of frames, not of runs: a sender of two-minute runs has five
// re-played while a sender of five-hour runs has one, though the long runs
// came first.
TEST(BoardQueue, SendersShareFramesNotRuns) {
  BoardServer board(TakingOnly({}));
  ASSERT_TRUE(board.Running());
  std::vector<std::string> bombs;
  for (int i = 0; i < 2; ++i) {
    const Reply sent = PostFrom(board, "192.0.2.10", Bomb(FixedKey(0x22), i));
    ASSERT_EQ(sent.status, 202) << sent.body;
    bombs.push_back(Body(sent)["id"]);
  }
  std::vector<std::string> shorts;
  for (const std::string& run : DistinctRuns(SimulatedRun(kHonestKey, kScript), FixedKey(0x11), 5, 2)) {
    const Reply sent = PostFrom(board, "198.51.100.7", run);
    ASSERT_EQ(sent.status, 202) << sent.body;
    shorts.push_back(Body(sent)["id"]);
  }
  testsupport::TempDir folder;
  testsupport::Child worker = Worker(board, folder.File("work.log"));
  ASSERT_TRUE(worker.Started());
  for (const std::string& run : shorts) Verdict(board, run);
  Verdict(board, bombs[1]);
  worker.Terminate(std::chrono::seconds(30));
  const std::vector<std::string> order = ReplayedInOrder(folder.File("work.log"));
  ASSERT_EQ(order.size(), 7u);
  for (const std::string& run : shorts) EXPECT_LT(PlaceOf(order, run), PlaceOf(order, bombs[1]));
  EXPECT_EQ(PlaceOf(order, bombs[1]), 6u);
}

// A key may keep --key-quota bytes of replays: the run that would pass it is
// refused with 413 and nothing stored, another key is not held by it, and
// once the key's rejected run is purged its bytes are free again.
TEST(BoardQueue, AKeysStoredBytesHaveAQuotaThatPurgedRunsFree) {
  const PlayerKey key = FixedKey(0x11);
  const std::string valid = SimulatedRun(kHonestKey, kScript);
  Replay forgedReplay = Parsed(SimulatedRun(kHonestKey, "11 -\n1 Z\n30 -\n1 L\n6000 -\n"));
  forgedReplay.header.score += 1000;
  const std::string forged = SignedReplayText(forgedReplay.header, forgedReplay.script, key);
  const std::string third = DistinctRuns(valid, key, 1, 2)[0];
  // The first two fit, with a byte to spare; the third does not.
  const std::size_t quota = forged.size() + valid.size() + 1;
  ASSERT_LE(third.size(), forged.size()) << "the third fits where the forged one was";
  BoardServer board(TakingOnly({"--key-quota", std::to_string(quota)}));
  ASSERT_TRUE(board.Running());

  const Reply first = PostFrom(board, "192.0.2.1", forged);
  ASSERT_EQ(first.status, 202) << first.body;
  ASSERT_EQ(PostFrom(board, "192.0.2.1", valid).status, 202);
  const Reply over = PostFrom(board, "192.0.2.1", third);
  EXPECT_EQ(over.status, 413) << over.body;
  EXPECT_EQ(Body(over).value("reason", ""), "quota") << over.body;
  EXPECT_NE(Body(over).value("error", "").find(std::to_string(quota) + " bytes"), std::string::npos) << over.body;
  EXPECT_EQ(Body(board.Get("/api/v1/players/" + HexText(key.publicKey)))["runs"].size(), 2u)
      << "nothing stored for the refused run";
  EXPECT_EQ(PostFrom(board, "192.0.2.1", SignedBy(Parsed(DistinctRuns(valid, key, 1, 3)[0]), FixedKey(0x22))).status,
            202)
      << "another key has a quota of its own";
  EXPECT_EQ(PostFrom(board, "192.0.2.1", third).status, 413) << "refused again, not counted twice";

  // The forged run rejected and purged: its bytes are the key's again.
  testsupport::TempDir folder;
  testsupport::Child worker = Worker(board, folder.File("work.log"), {"--keep-rejected", "1"});
  ASSERT_TRUE(worker.Started());
  const std::string id = Body(first)["id"];
  ASSERT_EQ(Verdict(board, id)["status"], "rejected");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (board.Get("/api/v1/runs/" + id).status != 404 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_EQ(board.Get("/api/v1/runs/" + id).status, 404);
  const Reply again = PostFrom(board, "192.0.2.1", third);
  EXPECT_EQ(again.status, 202) << again.body;
  worker.Terminate(std::chrono::seconds(30));
}

}  // namespace
