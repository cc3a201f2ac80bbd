// A store that fails is said to have failed. The SQLite file on a small
// filesystem of the test's own (a tmpfs it mounts, so root only): filled by
// a burst of submissions, given room again, then made read-only. Every run
// answered 202 is there afterwards, on the same server and after a restart;
// every other was answered 503 with Retry-After and is not stored; /healthz
// answers throughout; the server takes runs again once the filesystem has
// room, without a restart; on a read-only file it serves what it has, and
// /healthz says it cannot take runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "board/board_server.h"
#include "board/made_runs.h"
#include "replay/signing.h"
#include "support/temp_dir.h"

namespace {

using boardtest::BoardServer;
using boardtest::Reply;
using boardtest::RunClient;

constexpr const char* kPlayerKey = "1111111111111111111111111111111111111111111111111111111111111111";

// A tmpfs mounted for the test, unmounted with it.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& size) {
    mounted_ = RunClient({"mount", "-t", "tmpfs", "-o", "size=" + size + ",mode=0700", "tmpfs", folder_.path().string()});
  }
  ~SmallDisk() {
    if (mounted_) RunClient({"umount", "-l", folder_.path().string()});
  }
  bool Mounted() const { return mounted_; }
  bool Remount(const std::string& options) { return RunClient({"mount", "-o", "remount," + options, folder_.path().string()}); }
  std::string File(const std::string& name) const { return folder_.File(name); }

 private:
  testsupport::TempDir folder_;
  bool mounted_ = false;
};

// Sends every run from `threads` clients at once; the status each got.
std::map<std::string, int> Burst(const BoardServer& board, const std::vector<std::string>& runs, int threads) {
  std::vector<int> statuses(runs.size());
  std::vector<std::thread> clients;
  for (int t = 0; t < threads; ++t) {
    clients.emplace_back([&, t] {
      for (std::size_t i = static_cast<std::size_t>(t); i < runs.size(); i += static_cast<std::size_t>(threads)) {
        const Reply reply = board.Send("POST", "/api/v1/runs", runs[i]);
        // A refusal that is not 503 or lacks Retry-After is marked so it fails below.
        statuses[i] = reply.status == 503 && reply.headers.find("Retry-After: ") == std::string::npos ? -503
                                                                                                       : reply.status;
      }
    });
  }
  for (std::thread& client : clients) client.join();
  std::map<std::string, int> byId;
  for (std::size_t i = 0; i < runs.size(); ++i) byId[DigestText(runs[i])] = statuses[i];
  return byId;
}

// Every run answered 202 is stored, every run answered 503 is not.
void ExpectStoredAsAnswered(const BoardServer& board, const std::map<std::string, int>& answered) {
  for (const auto& [id, status] : answered) {
    SCOPED_TRACE(id);
    const int shown = board.Get("/api/v1/runs/" + id).status;
    EXPECT_EQ(shown, status == 202 ? 200 : 404) << "answered " << status;
  }
}

TEST(StoreFaults, AFullThenReadOnlySqliteFileIsAnswered503AndEveryRunAnswered202IsKept) {
  const char* store = std::getenv("CORVANET_BOARD_TEST_STORE");
  if (store != nullptr && std::string(store) == "postgresql") GTEST_SKIP() << "an SQLite test";
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs for the SQLite file needs root";
  SmallDisk disk("1m");
  ASSERT_TRUE(disk.Mounted()) << "mount -t tmpfs failed";
  const std::string url = "sqlite:" + disk.File("board.db");
  const std::vector<std::string> flags = {"--verifiers", "0", "--rate-address", "0", "--rate-key", "0",
                                          "--max-queue", "100000"};
  // About 12 KB each: the first eighty or so fit in a megabyte, the rest do not.
  const std::string base = boardtest::SimulatedRun(kPlayerKey, "11 -\n1 Z\n6000 -\n");
  const std::vector<std::string> runs = boardtest::DistinctRuns(base, boardtest::FixedKey(0x11), 200, 2000);
  std::map<std::string, int> answered;
  {
    BoardServer board(url, flags);
    ASSERT_TRUE(board.Running());
    answered = Burst(board, {runs.begin(), runs.begin() + 150}, 4);
    int taken = 0, refused = 0;
    for (const auto& [id, status] : answered) {
      EXPECT_TRUE(status == 202 || status == 503) << status;
      taken += status == 202;
      refused += status == 503;
    }
    EXPECT_GT(taken, 0);
    EXPECT_GT(refused, 0) << "the filesystem never filled: the test shows nothing";
    EXPECT_EQ(board.Get("/healthz").status, 200);
    ExpectStoredAsAnswered(board, answered);

    // Room again: the same server takes runs, those refused among them.
    ASSERT_TRUE(disk.Remount("size=16m"));
    const std::map<std::string, int> again = Burst(board, {runs.begin() + 150, runs.begin() + 190}, 2);
    for (const auto& [id, status] : again) EXPECT_EQ(status, 202);
    for (const auto& [id, status] : again) answered[id] = status;
    ExpectStoredAsAnswered(board, answered);
    // Linux makes a filesystem read-only only once nothing has a file on it
    // open for writing: the server stops as a crash would (its journal left
    // as it was), and the next starts on the read-only file.
    board.Kill();
  }
  // Read-only: nothing taken, nothing lost, nothing said to be missing.
  ASSERT_TRUE(disk.Remount("ro"));
  {
    BoardServer board(url, flags);
    ASSERT_TRUE(board.Running()) << "a board on a read-only file serves what it has";
    const std::map<std::string, int> readOnly = Burst(board, {runs.begin() + 190, runs.end()}, 2);
    for (const auto& [id, status] : readOnly) EXPECT_EQ(status, 503);
    for (const auto& [id, status] : answered) {
      if (status == 202) {
        EXPECT_NE(board.Get("/api/v1/runs/" + id).status, 404) << id;
      }
    }
    EXPECT_EQ(board.Get("/healthz").status, 503);
  }
  ASSERT_TRUE(disk.Remount("rw"));
  // Committed means on the disk: a new server finds every run answered 202.
  BoardServer restarted(url, flags);
  ASSERT_TRUE(restarted.Running());
  ExpectStoredAsAnswered(restarted, answered);
}

}  // namespace

namespace {

// The file's write lock held by another process past the busy timeout: the
// submission waiting for it is answered 503, not held for ever nor taken,
// and /healthz is answered meanwhile though the one store thread is busy: a
// file another writer holds is a store at work, so it says ok.
TEST(StoreFaults, ASubmissionWaitingOnALockedFileIsAnswered503AndHealthzIsAnsweredMeanwhile) {
  const char* store = std::getenv("CORVANET_BOARD_TEST_STORE");
  if (store != nullptr && std::string(store) == "postgresql") GTEST_SKIP() << "an SQLite test";
  testsupport::TempDir folder;
  const std::string path = folder.File("board.db");
  BoardServer board("sqlite:" + path, {"--verifiers", "0", "--threads", "1", "--rate-address", "0", "--rate-key", "0"});
  ASSERT_TRUE(board.Running());
  const std::string run = boardtest::SimulatedRun(kPlayerKey, "11 -\n1 Z\n6000 -\n");

  FILE* holder = popen(("sqlite3 " + path).c_str(), "w");
  ASSERT_NE(holder, nullptr);
  // The holder says it has the lock by making a file.
  const std::string locked = folder.File("locked");
  std::fputs(("BEGIN IMMEDIATE;\n.system touch " + locked + "\n").c_str(), holder);
  std::fflush(holder);
  for (int tries = 0; tries < 600 && !std::filesystem::exists(locked); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(std::filesystem::exists(locked));
  // Readers do not wait for a writer: the board is read while the lock is held.
  EXPECT_EQ(board.Get("/api/v1/board").status, 200);
  std::atomic<bool> answered{false};
  Reply submitted;
  std::thread sender([&] {
    submitted = board.Send("POST", "/api/v1/runs", run);
    answered = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(board.Get("/healthz").status, 200);
  EXPECT_FALSE(answered) << "the submission did not wait for the lock: the test shows nothing";
  sender.join();
  EXPECT_EQ(submitted.status, 503) << submitted.body;
  EXPECT_NE(submitted.headers.find("Retry-After: "), std::string::npos);
  EXPECT_EQ(board.Get("/api/v1/runs/" + DigestText(run)).status, 404);

  std::fputs("COMMIT;\n.quit\n", holder);
  EXPECT_EQ(pclose(holder), 0);
  EXPECT_EQ(board.Send("POST", "/api/v1/runs", run).status, 202);
}

}  // namespace
