// PostgreSQL stopped hard in the middle of 300 submissions and started
// again, under a running board (the cluster pg_virtualenv made, named by
// PGVERSION): every run answered 202 is stored; every other was answered 503
// with Retry-After and, sent again from the sender's outbox, is taken; the
// board and its verifier go on without a restart; /healthz answers
// throughout (503 while the database is gone: the board cannot take runs)
// and the board is never shown empty meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "board/board_server.h"
#include "board/made_runs.h"
#include "replay/signing.h"

namespace {

using boardtest::BoardServer;
using boardtest::Reply;
using boardtest::RunClient;

constexpr int kRuns = 300;
constexpr const char* kPlayerKey = "1111111111111111111111111111111111111111111111111111111111111111";

bool Cluster(const std::string& action) {
  const char* version = std::getenv("PGVERSION");
  if (action == "stop") return RunClient({"pg_ctlcluster", version, "regress", "stop", "-m", "immediate"});
  return RunClient({"pg_ctlcluster", version, "regress", action});
}

std::int64_t Judged(const BoardServer& board) {
  const std::string metrics = board.GetMetrics().body;
  std::int64_t judged = 0;
  std::size_t at = 0;
  while ((at = metrics.find("\ncorvanet_board_runs_", at)) != std::string::npos) {
    const std::size_t end = metrics.find('\n', at + 1);
    const std::string line = metrics.substr(at + 1, end - at - 1);
    if (line.starts_with("corvanet_board_runs_verified_total ") || line.starts_with("corvanet_board_runs_rejected_total{")) {
      judged += std::stoll(line.substr(line.rfind(' ') + 1));
    }
    at = end;
  }
  return judged;
}

TEST(PostgresOutage, ABoardRidesOutItsDatabaseStoppedHardAndNeverTakesARunItDidNotKeep) {
  ASSERT_NE(std::getenv("PGVERSION"), nullptr) << "run under pg_virtualenv";
  const std::string base = boardtest::SimulatedRun(kPlayerKey, "11 -\n1 Z\n2000 -\n");
  const std::vector<std::string> runs = boardtest::DistinctRuns(base, boardtest::FixedKey(0x11), kRuns, 0);
  BoardServer board({"--verifiers", "1", "--rate-address", "0", "--rate-key", "0", "--max-queue", "100000"});
  ASSERT_TRUE(board.Running());

  std::vector<int> statuses(kRuns, 0);
  std::atomic<int> sent{0};
  std::atomic<bool> restarted{false};
  // The last third is sent once the database is back, however long it takes to start.
  constexpr int kAfter = 2 * kRuns / 3;
  std::thread sender([&] {
    for (int i = 0; i < kRuns; ++i) {
      while (i == kAfter && !restarted) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const Reply reply = board.Send("POST", "/api/v1/runs", runs[static_cast<std::size_t>(i)]);
      statuses[static_cast<std::size_t>(i)] =
          reply.status == 503 && reply.headers.find("Retry-After: ") == std::string::npos ? -503 : reply.status;
      ++sent;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  while (sent < kRuns / 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(Cluster("stop"));
  const int stoppedAt = sent;
  // While it is gone: the board says so, and the server is alive.
  while (sent < stoppedAt + 20 && sent < kAfter) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const Reply health = board.Get("/healthz");
  EXPECT_EQ(health.status, 503) << health.body;
  EXPECT_NE(health.headers.find("Retry-After: "), std::string::npos);
  const Reply gone = board.Get("/api/v1/board");
  EXPECT_EQ(gone.status, 503) << gone.body;
  EXPECT_NE(gone.headers.find("Retry-After: "), std::string::npos);
  EXPECT_EQ(board.Get("/api/v1/runs/" + DigestText(runs[0])).status, 503);
  const bool started = Cluster("start");
  restarted = true;
  sender.join();
  ASSERT_TRUE(started);

  int taken = 0, refused = 0, takenAfter = 0;
  for (int i = 0; i < kRuns; ++i) {
    const int status = statuses[static_cast<std::size_t>(i)];
    EXPECT_TRUE(status == 202 || status == 503) << "run " << i << ": " << status;
    taken += status == 202;
    refused += status == 503;
    takenAfter += status == 202 && i >= kAfter;
  }
  EXPECT_GT(refused, 0) << "the outage was never seen";
  EXPECT_GT(takenAfter, 0) << "the board did not take runs again after the database came back";
  const std::int64_t judgedThen = Judged(board);

  // The outbox: what was refused is sent again and taken now; every run taken is stored.
  for (int i = 0; i < kRuns; ++i) {
    const std::string& run = runs[static_cast<std::size_t>(i)];
    if (statuses[static_cast<std::size_t>(i)] == 503) {
      const int again = board.Send("POST", "/api/v1/runs", run).status;
      EXPECT_TRUE(again == 202 || again == 200) << "run " << i << ": " << again;
    }
    EXPECT_EQ(board.Get("/api/v1/runs/" + DigestText(run)).status, 200) << "run " << i;
  }
  // The verifier rode it out too: verdicts keep coming.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (Judged(board) <= judgedThen && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_GT(Judged(board), judgedThen);
}

}  // namespace
