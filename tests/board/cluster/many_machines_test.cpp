// Many machines, simulated on one: two `serve` instances that only take and
// serve, and three `work` processes, all on one PostgreSQL database (the one
// the PG* variables name, as pg_virtualenv sets them). Every one of 300 runs
// submitted through either server is re-played exactly once, and a worker
// killed with SIGKILL in the middle of a re-play loses nothing: once its
// lease ends, another worker takes the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "board/board_server.h"
#include "replay/replay_text.h"
#include "sim/sim_process.h"
#include "support/temp_dir.h"

namespace {

using boardtest::BoardServer;
using nlohmann::json;

// The slow run and this many short ones: 300 runs in all, each a game lost
// within a few thousand frames, so that all of them are re-played in seconds.
constexpr int kRuns = 299;
// The victim's lease, short so that the test waits little for it to end;
// the other workers' long, so that no run of theirs is ever taken twice.
constexpr const char* kVictimLease = "2";
constexpr const char* kWorkerLease = "600";

// A run of the simulator under a key of its own, `pausedFrames` of it spent
// paused (cheap to record, but as long to re-play as any other frame).
std::string SimulatedRun(int k, int pausedFrames) {
  char key[65];
  std::snprintf(key, sizeof key, "%060d%04x", 1, k);
  simtest::Sandbox box;
  box.Write("p.key", std::string(key) + "\n");
  chmod((box.Path() / "p.key").c_str(), 0600);
  std::string script = "11 -\n1 Z\n" + std::to_string(k + 1) + " -\n1 L\n";
  if (pausedFrames > 0) script += "1 X\n" + std::to_string(pausedFrames) + " -\n1 X\n";
  box.Write("s.txt", script + "6000 -\n");
  const auto run = box.Run({"--key", "p.key", "--seed", std::to_string(100 + k), "--input", "s.txt"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return box.Read("replays/last.replay");
}

// A `corvanet-board work` process in a process group of its own (so that
// killing the group kills its re-play too, as a machine that dies would),
// its log in `logPath`.
pid_t StartWorker(const std::string& url, const char* lease, const std::string& logPath) {
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    // A test that dies leaves no worker polling a database gone with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(log, 2);
    execl(CORVANET_BOARD_PATH, CORVANET_BOARD_PATH, "work", "--db", url.c_str(), "--verifiers", "1", "--lease",
          lease, static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

void Stop(pid_t pid, int signal) {
  kill(-pid, signal);
  int status = 0;
  waitpid(pid, &status, 0);
}

std::string Query(const std::string& database, const std::string& sql) {
  std::string out;
  const std::string command = "psql -X -q -t -A -d " + database + " -c \"" + sql + "\"";
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    pclose(pipe);
  }
  return out.substr(0, out.find('\n'));
}

json Body(const boardtest::Reply& reply) {
  const json value = json::parse(reply.body, nullptr, false);
  return value.is_object() ? value : json::object();
}

// How many times each run appears as re-played in the workers' logs.
std::map<std::string, int> Replayed(const std::vector<std::string>& logs) {
  std::map<std::string, int> count;
  const std::string mark = "re-played run ";
  for (const std::string& path : logs) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      const std::size_t at = line.find(mark);
      if (at != std::string::npos) ++count[line.substr(at + mark.size(), line.find(':', at) - at - mark.size())];
    }
  }
  return count;
}

TEST(ManyMachines, EveryRunIsVerifiedOnceAndAKilledWorkersRunIsRedoneAfterItsLease) {
  const std::string database = "corvanet_board_cluster_" + std::to_string(getpid());
  ASSERT_TRUE(boardtest::RunClient({"createdb", database}));
  const std::string url = "postgresql:///" + database;
  testsupport::TempDir logs;
  {
    const std::vector<std::string> flags = {"--verifiers", "0", "--rate-address", "0", "--rate-key", "0"};
    BoardServer first(url, flags);
    BoardServer second(url, flags);
    ASSERT_TRUE(first.Running());
    ASSERT_TRUE(second.Running());

    // The slow run first, alone, taken by the victim; killed mid re-play.
    const std::string slow = SimulatedRun(kRuns, 300000);
    const boardtest::Reply slowReply = first.Send("POST", "/api/v1/runs", slow);
    ASSERT_EQ(slowReply.status, 202) << slowReply.body;
    const std::string slowId = Body(slowReply)["id"];
    const pid_t victim = StartWorker(url, kVictimLease, logs.File("victim.log"));
    const auto taken = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Query(database, "SELECT lease_until > 0 FROM runs WHERE id = '" + slowId + "'") != "t" &&
           std::chrono::steady_clock::now() < taken) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Stop(victim, SIGKILL);
    ASSERT_EQ(Query(database, "SELECT status FROM runs WHERE id = '" + slowId + "'"), "queued")
        << "the victim was to die in the middle of its re-play";

    // The rest through both servers, the three workers at once.
    std::vector<std::string> runs = {slow};
    std::vector<std::string> ids = {slowId};
    for (int k = 0; k < kRuns; ++k) {
      runs.push_back(SimulatedRun(k, 0));
      const BoardServer& server = k % 2 == 0 ? first : second;
      const boardtest::Reply reply = server.Send("POST", "/api/v1/runs", runs.back());
      ASSERT_EQ(reply.status, 202) << reply.body;
      ids.push_back(Body(reply)["id"]);
    }
    std::vector<pid_t> workers;
    std::vector<std::string> workerLogs;
    for (int w = 0; w < 3; ++w) {
      workerLogs.push_back(logs.File("worker" + std::to_string(w) + ".log"));
      workers.push_back(StartWorker(url, kWorkerLease, workerLogs.back()));
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(420);
    while (Query(database, "SELECT count(*) FROM runs WHERE status = 'queued'") != "0" &&
           std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    for (const pid_t worker : workers) Stop(worker, SIGTERM);

    // Each run verified, with the score the game computed, seen through either server.
    for (std::size_t i = 0; i < ids.size(); ++i) {
      SCOPED_TRACE(i);
      const json run = Body((i % 2 == 0 ? second : first).Get("/api/v1/runs/" + ids[i]));
      Replay replay;
      std::string error;
      ASSERT_TRUE(ParseReplay(runs[i], "r", replay, error)) << error;
      EXPECT_EQ(run.value("status", ""), "verified") << run.dump();
      EXPECT_EQ(run.value("score", -1), replay.header.score);
    }
    // Every player once on the board, read page by page, each page after the last.
    std::size_t listed = 0;
    std::string after;
    for (int pages = 0; pages < 10; ++pages) {
      const json page = Body(second.Get("/api/v1/board?limit=100" + after));
      for (const json& row : page.value("runs", json::array())) EXPECT_EQ(row.value("rank", std::size_t{0}), ++listed);
      if (!page.contains("next") || !page["next"].is_string()) break;
      after = "&after=" + page["next"].get<std::string>();
    }
    EXPECT_EQ(listed, ids.size());
    // Re-played to the end exactly once each, by the three; the victim finished none.
    const std::map<std::string, int> replayed = Replayed(workerLogs);
    for (const std::string& id : ids) EXPECT_EQ(replayed.count(id) ? replayed.at(id) : 0, 1) << id;
    EXPECT_EQ(replayed.size(), ids.size());
    EXPECT_TRUE(Replayed({logs.File("victim.log")}).empty());
  }
  boardtest::RunClient({"dropdb", "--if-exists", database});
}

}  // namespace
