// The sending thread against a real board (SQLite, on 127.0.0.1): a run the
// board is too busy to take (503) stays in the outbox and is told as kept,
// the thread stops at once however long it was asked to wait, and the next
// start sends what the outbox holds; a run the board takes but whose re-play
// it turns down is kept in refused/ with the board's reason.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <thread>

#include "board/board_server.h"
#include "sim/sim_process.h"
#include "submit/outbox.h"
#include "submit/sender.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using boardtest::BoardServer;

constexpr const char* kKeyHex = "4444444444444444444444444444444444444444444444444444444444444444";

std::string SimulatedRun(const std::string& script) {
  simtest::Sandbox box;
  box.Write("p.key", std::string(kKeyHex) + "\n");
  chmod((box.Path() / "p.key").c_str(), 0600);
  box.Write("s.txt", script);
  const simtest::Outcome run = box.Run({"--key", "p.key", "--seed", "11", "--input", "s.txt"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return box.Read("replays/last.replay");
}

PlayerKey Key() {
  std::array<std::uint8_t, kKeySeedSize> seed{};
  EXPECT_TRUE(ParseHex(kKeyHex, seed));
  PlayerKey key;
  EXPECT_TRUE(PlayerKeyFromSeed(seed, key));
  return key;
}

template <typename Condition>
bool Within(std::chrono::seconds limit, Condition condition) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

std::string Status(const BoardServer& board, const std::string& id) {
  const std::string body = board.Get("/api/v1/runs/" + id).body;
  const std::size_t at = body.find("\"status\":\"");
  return at == std::string::npos ? "" : body.substr(at + 10, body.find('"', at + 10) - at - 10);
}

TEST(Sender, ABusyBoardLeavesTheRunInTheOutboxUntilTheNextStart) {
  testsupport::TempDir scratch;
  const std::string db = "sqlite:" + scratch.File("board.db");
  const std::string first = SimulatedRun("11 -\n1 Z\n6000 -\n");
  const std::string second = SimulatedRun("11 -\n1 Z\n30 -\n1 L\n6000 -\n");
  SetOutboxRoot(scratch.File("replays"));
  StartBoardClient();
  std::string firstName, secondName;
  ASSERT_TRUE(PutInOutbox(first, firstName));
  {
    // One run may wait and none is verified: the second is refused as busy.
    std::optional<BoardServer> busy;
    busy.emplace(db, std::vector<std::string>{"--verifiers", "0", "--max-queue", "1", "--rate-address", "0",
                                              "--rate-key", "0"});
    ASSERT_TRUE(busy->Running());
    std::optional<Sender> sender;
    sender.emplace();
    sender->Start(busy->Url(), Key(), "");
    ASSERT_TRUE(Within(30s, [&] { return OutboxRuns().empty(); })) << "the run already in the outbox was not sent";
    EXPECT_EQ(Status(*busy, DigestText(first)), "queued");
    ASSERT_TRUE(sender->Send(second));
    secondName = OutboxName(second);
    ASSERT_TRUE(Within(30s, [&] { return sender->News() == BoardNews::kKept; }))
        << "news " << static_cast<int>(sender->News());
    EXPECT_EQ(OutboxRuns(), std::vector<std::string>{secondName});
    EXPECT_EQ(busy->Get("/api/v1/runs/" + DigestText(second)).status, 404);
    // The board asked for 30 s; quitting does not wait for them.
    const auto quit = std::chrono::steady_clock::now();
    sender.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - quit, 10s);
  }
  EXPECT_EQ(OutboxRuns(), std::vector<std::string>{secondName});

  // The next start, the board able to re-play: the outbox goes first.
  BoardServer board(db, {"--verifiers", "1", "--rate-address", "0", "--rate-key", "0"});
  ASSERT_TRUE(board.Running());
  Sender sender;
  sender.Start(board.Url(), Key(), "");
  ASSERT_TRUE(Within(60s, [&] { return OutboxRuns().empty(); }));
  EXPECT_TRUE(Within(120s, [&] {
    return Status(board, DigestText(first)) == "verified" && Status(board, DigestText(second)) == "verified";
  })) << Status(board, DigestText(first)) << " " << Status(board, DigestText(second));
  SetOutboxRoot("");
}

TEST(Sender, ARunTurnedDownAfterItsReplayIsKeptInRefusedWithTheReason) {
  testsupport::TempDir scratch;
  const std::string run = SimulatedRun("11 -\n1 Z\n6000 -\n");
  ASSERT_FALSE(run.empty()) << "the simulator lost no game";
  SetOutboxRoot(scratch.File("replays"));
  StartBoardClient();
  // A re-play given 8 MiB of address space cannot even start: every run is
  // taken, then turned down on the board's own verdict.
  BoardServer board("sqlite:" + scratch.File("board.db"),
                    {"--verifiers", "1", "--verify-memory", "8", "--rate-address", "0", "--rate-key", "0"});
  ASSERT_TRUE(board.Running());
  std::string name;
  {
    Sender sender;
    sender.Start(board.Url(), Key(), "");
    ASSERT_TRUE(sender.Send(run));
    name = OutboxName(run);
    ASSERT_TRUE(Within(60s, [&] { return sender.News() == BoardNews::kRefused; }))
        << "news " << static_cast<int>(sender.News());
  }
  EXPECT_EQ(Status(board, DigestText(run)), "rejected");
  EXPECT_TRUE(OutboxRuns().empty());
  const std::string refused = scratch.File("replays/refused/");
  EXPECT_EQ(testsupport::Slurp(refused + name), run);
  EXPECT_NE(testsupport::Slurp(refused + name.substr(0, name.size() - 7) + ".reason"), "");
  SetOutboxRoot("");
}

}  // namespace
