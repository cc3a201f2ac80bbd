// The board under attack, over real HTTP on 127.0.0.1: each test is one way
// an attacker tried to crash it, tie up its verifiers, connections or names,
// or reach what is the operator's; each shows the board holding and still
// answering everyone else.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/board_runs.h"
#include "board/board_server.h"
#include "platform/platform.h"
#include "support/temp_dir.h"
#include "replay/replay_text.h"
#include "replay/signing.h"

namespace {

using namespace boardtest;
using nlohmann::json;

constexpr const char* kPlayerKey = "1111111111111111111111111111111111111111111111111111111111111111";
// Nothing held after the start: the game is lost within a few thousand frames.
const std::string kScript = "11 -\n1 Z\n6000 -\n";
const std::vector<std::string> kNoRates = {"--rate-address", "0", "--rate-key", "0"};

std::vector<std::string> With(std::vector<std::string> flags, const std::vector<std::string>& more) {
  flags.insert(flags.end(), more.begin(), more.end());
  return flags;
}

std::string NamePath(const PlayerKey& key) { return "/api/v1/players/" + HexText(key.publicKey) + "/name"; }

// Bodies nested as deep as the body limit allows, in every shape the
// parser nests: arrays, objects, and either inside the name's own field.
TEST(BoardAttack, ADeeplyNestedJsonBodyIsRefusedAndTheBoardGoesOn) {
  BoardServer board(kNoRates);
  ASSERT_TRUE(board.Running());
  const PlayerKey key = FixedKey(0x11);
  constexpr std::size_t kDepth = 500000;
  std::string objects;
  for (std::size_t i = 0; i < kDepth / 5; ++i) objects += "{\"a\":";
  const struct {
    const char* shape;
    std::string body;
  } cases[] = {
      {"arrays", std::string(kDepth, '[')},
      {"arrays closed", std::string(kDepth / 2, '[') + std::string(kDepth / 2, ']')},
      {"objects", objects},
      {"in the name", "{\"name\":" + std::string(kDepth, '[') + std::string(kDepth, ']') + ",\"signature\":\"00\"}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shape);
    const Reply reply = board.Send("PUT", NamePath(key), c.body);
    EXPECT_EQ(reply.status, 400) << reply.body;
    ASSERT_EQ(board.Get("/healthz").status, 200) << "the board died";
  }
  EXPECT_EQ(board.Send("PUT", NamePath(key), NameBody(key, "alice")).status, 200);
}

// A long run whose first checkpoint is false is rejected for that
// checkpoint after its first 600 frames: with a second of CPU time for a
// re-play, a re-play of the whole run would be stopped by that limit instead.
TEST(BoardAttack, ALongRunWithAFalseFirstCheckpointCostsOnlyThatCheckpoint) {
  BoardServer board(With(kNoRates, {"--verifiers", "1", "--verify-cpu", "1"}));
  ASSERT_TRUE(board.Running());
  Replay replay = Parsed(SimulatedRun(kPlayerKey, kScript));
  // A million frames more of games started and lost, the header's claims
  // made to fit: several seconds of CPU to re-play to the end.
  for (int game = 0; game < 200; ++game) {
    replay.script.runs.push_back({1, {kPadZ, false, false}});
    replay.script.runs.push_back({10, {}});
    replay.script.runs.push_back({1, {kPadZ, false, false}});
    replay.script.runs.push_back({4988, {}});
  }
  replay.header.frames = replay.script.Length();
  replay.header.checkpoints.resize(static_cast<std::size_t>(replay.header.frames / kCheckpointFrames),
                                   replay.header.checkpoints.back());
  replay.header.checkpoints[0] ^= 1;
  const Reply submitted = board.Send("POST", "/api/v1/runs", SignedReplayText(replay.header, replay.script, FixedKey(0x11)));
  ASSERT_EQ(submitted.status, 202) << submitted.body;
  const json run = Verdict(board, Body(submitted)["id"]);
  EXPECT_EQ(run["status"], "rejected") << run.dump();
  EXPECT_EQ(run.value("reason", "").rfind("checkpoint 1 (frame 600): ", 0), 0u) << run.dump();
}

// One game sent twice, the second time framed otherwise: thirty frames more
// on the title before it (so the clouds stand elsewhere all game long and
// every state hash differs), Q held on its last frame (a key that changes
// nothing in play, but leaves its latch in the final state) and so other
// keys, signed again. The board compares games, not files or final states:
// the second is a copy of the first. A thief with another key grinds a
// nonce to the same seed and is met by the same rule.
TEST(BoardAttack, AGameSentAgainFramedOtherwiseIsACopy) {
  BoardServer board(kNoRates);
  ASSERT_TRUE(board.Running());
  const std::string first = SimulatedRun(kPlayerKey, "11 -\n1 DZ\n6000 -\n");
  const Replay original = Parsed(first);
  ASSERT_EQ(original.header.firstFrame, 11);
  const std::int64_t length = original.header.frames - 11;
  const std::string framed =
      SimulatedRun(kPlayerKey, "41 -\n1 DZ\n" + std::to_string(length - 2) + " -\n1 Q\n");
  const Replay copy = Parsed(framed);
  ASSERT_EQ(copy.header.seed, original.header.seed);
  ASSERT_EQ(copy.header.frames, original.header.frames + 30) << "the same game, thirty frames later";
  ASSERT_EQ(copy.header.score, original.header.score);
  ASSERT_NE(copy.header.stateHash, original.header.stateHash);

  const Reply sent = board.Send("POST", "/api/v1/runs", first);
  ASSERT_EQ(sent.status, 202) << sent.body;
  EXPECT_EQ(Verdict(board, Body(sent)["id"])["status"], "verified");
  const Reply again = board.Send("POST", "/api/v1/runs", framed);
  ASSERT_EQ(again.status, 202) << again.body << " (other keys: not refused as the same file)";
  const json judged = Verdict(board, Body(again)["id"]);
  EXPECT_EQ(judged["status"], "rejected") << judged.dump();
  EXPECT_EQ(judged.value("reason", ""), "a copy: run " + Body(sent)["id"].get<std::string>() +
                                            " is the same game (the same seed, and the same play at each "
                                            "checkpoint and at its end)");

  // Another game of the same key and seed is no copy.
  const std::string other = SimulatedRun(kPlayerKey, "11 -\n1 DZ\n300 R\n6000 -\n");
  const Reply third = board.Send("POST", "/api/v1/runs", other);
  ASSERT_EQ(third.status, 202) << third.body;
  EXPECT_EQ(Verdict(board, Body(third)["id"])["status"], "verified");
}

// Names a reader could take for one another are one name, whoever asks
// first; the board's label for an unnamed key is nobody's name.
TEST(BoardAttack, LookAlikeNamesAndTheDefaultLabelCannotBeTaken) {
  BoardServer board(kNoRates);
  ASSERT_TRUE(board.Running());
  const PlayerKey first = FixedKey(0x31);
  const PlayerKey second = FixedKey(0x32);
  const struct {
    const char* taken;
    const char* lookAlike;
  } pairs[] = {
      {"BOB", "B0B"},       {"ALICE", "ALlCE"}, {"COOL", "C00L"}, {"Eve", "\u0395\u03bd\u03b5"},
      {"Mallory", "mallory"}, {"dave", "DAVE"},  {"0scar", "Oscar"},
  };
  std::int64_t number = 1;
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair.lookAlike);
    ASSERT_EQ(board.Send("PUT", NamePath(first), NameBody(first, pair.taken, ++number)).status, 200);
    const Reply reply = board.Send("PUT", NamePath(second), NameBody(second, pair.lookAlike, ++number));
    EXPECT_EQ(reply.status, 409) << reply.body;
    // Either way round.
    ASSERT_EQ(board.Send("PUT", NamePath(first), NameBody(first, pair.lookAlike, ++number)).status, 200);
    EXPECT_EQ(board.Send("PUT", NamePath(second), NameBody(second, pair.taken, ++number)).status, 409);
  }
  // Let go by a rename, a name is free again.
  ASSERT_EQ(board.Send("PUT", NamePath(first), NameBody(first, "someone else", ++number)).status, 200);
  EXPECT_EQ(board.Send("PUT", NamePath(second), NameBody(second, "Eve", ++number)).status, 200);

  const std::string label = "player " + HexText(first.publicKey).substr(0, 8);
  for (const std::string& name : {label, std::string("Player BAC42D12"), std::string("p1ayer bac42d12")}) {
    SCOPED_TRACE(name);
    const Reply reply = board.Send("PUT", NamePath(second), NameBody(second, name, ++number));
    EXPECT_EQ(reply.status, 400) << reply.body;
    EXPECT_NE(Body(reply).value("error", "").find("without a name"), std::string::npos) << reply.body;
  }
  EXPECT_EQ(board.Send("PUT", NamePath(second), NameBody(second, "player one", ++number)).status, 200);
}

// A name statement seen once cannot be sent again to undo a later rename,
// nor can an older one pass a newer.
TEST(BoardAttack, ASignedNameStatementSentAgainIsRefused) {
  BoardServer board(kNoRates);
  ASSERT_TRUE(board.Running());
  const PlayerKey key = FixedKey(0x41);
  const std::string first = NameBody(key, "first", 1000);
  const std::string older = NameBody(key, "older", 999);
  ASSERT_EQ(board.Send("PUT", NamePath(key), first).status, 200);
  ASSERT_EQ(board.Send("PUT", NamePath(key), NameBody(key, "second", 2000)).status, 200);
  for (const std::string& again : {first, older, NameBody(key, "same number", 2000)}) {
    const Reply reply = board.Send("PUT", NamePath(key), again);
    EXPECT_EQ(reply.status, 409) << reply.body;
    EXPECT_NE(Body(reply).value("error", "").find("sign it again"), std::string::npos) << reply.body;
  }
  const Reply submitted = board.Send("POST", "/api/v1/runs", SimulatedRun(HexText(key.seed), kScript));
  ASSERT_EQ(submitted.status, 202) << submitted.body;
  EXPECT_EQ(Body(board.Get("/api/v1/runs/" + Body(submitted)["id"].get<std::string>()))["name"], "second");
}

// The operator's figures are on an address of their own and nowhere else,
// and they are the board's counters, kept as it works.
TEST(BoardAttack, MetricsAnswerOnlyOnTheOperatorsAddress) {
  BoardServer board(With(kNoRates, {"--verifiers", "1"}));
  ASSERT_TRUE(board.Running());
  EXPECT_EQ(board.Get("/metrics").status, 404);
  EXPECT_EQ(board.Raw("HEAD /metrics HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n").status, 404);
  const Reply submitted = board.Send("POST", "/api/v1/runs", SimulatedRun(kPlayerKey, kScript));
  ASSERT_EQ(submitted.status, 202) << submitted.body;
  ASSERT_EQ(Verdict(board, Body(submitted)["id"])["status"], "verified");
  const Reply metrics = board.GetMetrics();
  ASSERT_EQ(metrics.status, 200);
  for (const char* line : {"corvanet_board_queue_depth 0\n", "corvanet_board_runs_taken_total 1\n",
                           "corvanet_board_runs_verified_total 1\n",
                           "corvanet_board_verification_seconds_count 1\n"}) {
    EXPECT_NE(metrics.body.find(line), std::string::npos) << line << metrics.body;
  }
  // The operator's address answers nothing else.
  EXPECT_EQ(board.GetMetrics("/api/v1/board").status, 404);
  EXPECT_EQ(board.GetMetrics("/").status, 404);
}

// Behind a trusted proxy each client is the address the proxy saw: each has
// a rate of its own, and what a client writes into X-Forwarded-For itself
// counts for nothing; from any other peer the header is ignored.
TEST(BoardAttack, BehindATrustedProxyEachClientHasItsOwnRate) {
  BoardServer board({"--trusted-proxy", "127.0.0.1", "--rate-address", "1", "--burst", "1", "--rate-key", "0",
                     "--verifiers", "0"});
  ASSERT_TRUE(board.Running());
  const auto post = [&](const std::string& forwarded) {
    return board.Raw("POST /api/v1/runs HTTP/1.1\r\nHost: t\r\nConnection: close\r\nX-Forwarded-For: " + forwarded +
                     "\r\nContent-Length: 1\r\n\r\nx").status;
  };
  EXPECT_EQ(post("192.0.2.1"), 400) << "the first from this client reaches the replay's parser";
  EXPECT_EQ(post("192.0.2.1"), 429);
  EXPECT_EQ(post("192.0.2.2"), 400) << "another client has a rate of its own";
  EXPECT_EQ(post("192.0.2.9, 192.0.2.1"), 429) << "only the address the proxy added counts";
  EXPECT_EQ(post("not an address"), 400) << "no address: the proxy's own";
  EXPECT_EQ(post("not an address"), 429);

  // From a peer that is not the proxy the header means nothing.
  const auto postFrom = [&](const std::string& from, const std::string& forwarded) {
    const int fd = ConnectFrom(from, board.Port());
    const std::string request = "POST /api/v1/runs HTTP/1.1\r\nHost: t\r\nConnection: close\r\nX-Forwarded-For: " +
                                forwarded + "\r\nContent-Length: 1\r\n\r\nx";
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char head[12] = {};
    recv(fd, head, sizeof head, MSG_WAITALL);
    close(fd);
    return std::string(head, 12);
  };
  EXPECT_EQ(postFrom("127.0.0.2", "192.0.2.3"), "HTTP/1.1 400");
  EXPECT_EQ(postFrom("127.0.0.2", "192.0.2.4"), "HTTP/1.1 429");
}

std::string Slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The re-play child of `board` once it runs `check` under its filter
// (`other` excluded: a child seen before); 0 when none came within 20 s.
pid_t CheckChild(const BoardServer& board, pid_t other = 0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const std::string tasks = "/proc/" + std::to_string(board.Pid()) + "/task";
  while (std::chrono::steady_clock::now() < end) {
    std::error_code gone;
    for (const auto& task : std::filesystem::directory_iterator(tasks, gone)) {
      std::istringstream children(Slurp(task.path() / "children"));
      for (pid_t child; children >> child;) {
        const std::string proc = "/proc/" + std::to_string(child);
        if (child != other && Slurp(proc + "/cmdline").find(std::string("check\0", 6)) != std::string::npos &&
            Slurp(proc + "/status").find("Seccomp:\t2") != std::string::npos) {
          return child;
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return 0;
}

// The re-play's child has nothing of the server: no environment (here a
// database password), the root folder, limits on files, their size and
// processes, and a system-call filter. Killed from outside, it is re-played
// once more; killed again, the run is rejected for the signal, not the CPU.
TEST(BoardAttack, TheVerifierChildHasNothingOfTheServerAndAKillIsNamedAsOne) {
  // A password in the server's environment: its own when the store is
  // PostgreSQL (pg_virtualenv), else one made up for the test.
  const bool ownPassword = std::getenv("PGPASSWORD") != nullptr;
  if (!ownPassword) setenv("PGPASSWORD", "not-the-re-plays-to-read", 1);
  BoardServer board(With(kNoRates, {"--verifiers", "1"}));
  if (!ownPassword) unsetenv("PGPASSWORD");
  ASSERT_TRUE(board.Running());
  // Seconds of re-play.
  const Reply submitted = board.Send("POST", "/api/v1/runs", LongSimulatedRun(kPlayerKey));
  ASSERT_EQ(submitted.status, 202) << submitted.body;

  const pid_t first = CheckChild(board);
  ASSERT_NE(first, 0) << "no re-play child under its filter";
  const std::string proc = "/proc/" + std::to_string(first);
  EXPECT_EQ(Slurp(proc + "/environ"), "");
  EXPECT_EQ(std::filesystem::read_symlink(proc + "/cwd"), "/");
  const std::string limits = Slurp(proc + "/limits");
  for (const char* limit : {"Max open files            16                   16",
                            "Max file size             0                    0",
                            "Max processes             0                    0",
                            "Max cpu time              60                   61"}) {
    EXPECT_NE(limits.find(limit), std::string::npos) << limit << "\n" << limits;
  }
  ASSERT_EQ(kill(first, SIGKILL), 0);
  const pid_t second = CheckChild(board, first);
  ASSERT_NE(second, 0) << "the killed re-play was not tried again";
  ASSERT_EQ(kill(second, SIGKILL), 0);
  const json run = Verdict(board, Body(submitted)["id"]);
  EXPECT_EQ(run["status"], "rejected") << run.dump();
  EXPECT_EQ(run.value("reason", ""), "the re-play was killed by SIGKILL, twice") << run.dump();
  EXPECT_NE(board.GetMetrics().body.find("corvanet_board_runs_rejected_total{reason=\"signal\"} 1\n"),
            std::string::npos);
}

// A rejected run, replay and all, is kept only for --keep-rejected; a
// verified one stays.
TEST(BoardAttack, RejectedRunsAreDeletedAfterTheKeepingTime) {
  BoardServer board(With(kNoRates, {"--verifiers", "1", "--keep-rejected", "1"}));
  ASSERT_TRUE(board.Running());
  // Two games, so that the forged one is not a copy of the other's keys.
  const std::string valid = SimulatedRun(kPlayerKey, kScript);
  Replay forged = Parsed(SimulatedRun(kPlayerKey, "11 -\n1 Z\n30 -\n1 L\n6000 -\n"));
  forged.header.score += 1000;
  const Reply rejected = board.Send("POST", "/api/v1/runs", SignedReplayText(forged.header, forged.script, FixedKey(0x11)));
  const Reply verified = board.Send("POST", "/api/v1/runs", valid);
  ASSERT_EQ(rejected.status, 202) << rejected.body;
  ASSERT_EQ(verified.status, 202) << verified.body;
  const std::string id = Body(rejected)["id"];
  ASSERT_EQ(Verdict(board, id)["status"], "rejected");
  ASSERT_EQ(Verdict(board, Body(verified)["id"])["status"], "verified");
  // Purged within the keeping time and the one after it, give or take.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (board.Get("/api/v1/runs/" + id).status != 404 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_EQ(board.Get("/api/v1/runs/" + id).status, 404);
  EXPECT_EQ(board.Get("/api/v1/runs/" + id + "/replay").status, 404);
  EXPECT_EQ(Body(board.Get("/api/v1/runs/" + Body(verified)["id"].get<std::string>()))["status"], "verified");
}

// A store that can no longer keep runs is said to be one: the SQLite file
// deleted under the board makes /healthz and a submission 503, not "ok" and
// a 202 whose run no restart would find.
TEST(BoardAttack, AStoreThatCannotKeepRunsIsUnhealthyAndTakesNone) {
  if (const char* store = std::getenv("CORVANET_BOARD_TEST_STORE"); store != nullptr && std::string(store) == "postgresql") {
    GTEST_SKIP() << "an SQLite file's fault";
  }
  testsupport::TempDir folder;
  const std::string db = folder.File("board.db");
  BoardServer board("sqlite:" + db, With(kNoRates, {"--verifiers", "0"}));
  ASSERT_TRUE(board.Running());
  const std::string run = SimulatedRun(kPlayerKey, kScript);
  ASSERT_EQ(board.Get("/healthz").status, 200);
  for (const char* ending : {"", "-wal", "-shm"}) std::filesystem::remove(db + ending);
  const Reply health = board.Get("/healthz");
  EXPECT_EQ(health.status, 503) << health.body;
  const Reply submitted = board.Send("POST", "/api/v1/runs", run);
  EXPECT_EQ(submitted.status, 503) << submitted.body;
  EXPECT_NE(submitted.headers.find("Retry-After: "), std::string::npos) << submitted.headers;
}

// An answer larger than a reader takes within its time is never ended as if
// it were whole: the reader that stops reading a 10 MB replay is reset, so
// what it got cannot pass for the file.
TEST(BoardAttack, AnAnswerTooSlowToSendIsResetNotCutShort) {
  BoardServer board(With(kNoRates, {"--verifiers", "0", "--body-limit", "16777216", "--max-frames", "4000000"}));
  ASSERT_TRUE(board.Running());
  Replay replay = Parsed(SimulatedRun(kPlayerKey, kScript));
  replay.script.runs.insert(replay.script.runs.end(), 2500000, ScriptRun{1, {}});
  for (std::size_t i = replay.script.runs.size() - 2500000; i < replay.script.runs.size(); i += 2) {
    replay.script.runs[i].input.padBits = kPadZ;
  }
  replay.header.frames = replay.script.Length();
  replay.header.checkpoints.resize(static_cast<std::size_t>(replay.header.frames / kCheckpointFrames), 0);
  const std::string text = SignedReplayText(replay.header, replay.script, FixedKey(0x11));
  ASSERT_GT(text.size(), 10'000'000u);
  const Reply submitted = board.Send("POST", "/api/v1/runs", text);
  ASSERT_EQ(submitted.status, 202) << submitted.body;

  // More than the system buffers between the two ends of a loopback.
  const int reader = ConnectFrom("127.0.0.2", board.Port());
  ASSERT_GE(reader, 0);
  const std::string request = "GET /api/v1/runs/" + Body(submitted)["id"].get<std::string>() +
                              "/replay HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n";
  send(reader, request.data(), request.size(), MSG_NOSIGNAL);
  // Past the read timeout and the 10 s a 10 MB answer is given.
  std::this_thread::sleep_for(std::chrono::seconds(20));
  std::size_t got = 0;
  char buffer[65536];
  ssize_t last = 0;
  timeval timeout{10, 0};
  setsockopt(reader, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  while ((last = recv(reader, buffer, sizeof buffer, 0)) > 0) got += static_cast<std::size_t>(last);
  const int error = errno;
  close(reader);
  EXPECT_LT(got, text.size());
  EXPECT_EQ(last, -1) << "a clean end after " << got << " of " << text.size() << " bytes";
  EXPECT_EQ(error, ECONNRESET);
  EXPECT_EQ(board.Get("/healthz").status, 200);
}

// True when the server has closed `fd` within `seconds`, while the client
// sends one byte every two seconds, as a slow attacker keeps a line warm.
bool ClosedWhileTrickling(int fd, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (send(fd, "G", 1, MSG_NOSIGNAL) < 0) return true;
    pollfd ready = {fd, POLLIN, 0};
    if (poll(&ready, 1, 2000) > 0) {
      char byte;
      // An end or a reset: the server has let go.
      if (recv(fd, &byte, 1, 0) <= 0) return true;
    }
  }
  return false;
}

// Three hundred connections from one address, each with half a request, take
// only that address's share: a client from another address is answered at
// once, and the slow ones are closed by the header's deadline.
TEST(BoardAttack, SlowConnectionsFromOneAddressLeaveRoomForEveryoneElse) {
  BoardServer board;
  ASSERT_TRUE(board.Running());
  std::vector<int> slow;
  for (int i = 0; i < 300; ++i) {
    const int fd = ConnectFrom("127.0.0.1", board.Port());
    if (fd < 0) continue;
    const std::string half = "GET /healthz HTTP/1.1\r\nHo";
    send(fd, half.data(), half.size(), MSG_NOSIGNAL);
    slow.push_back(fd);
  }
  const auto started = std::chrono::steady_clock::now();
  for (const char* target : {"/healthz", "/", "/api/v1/board"}) {
    SCOPED_TRACE(target);
    const int fd = ConnectFrom("127.0.0.2", board.Port());
    ASSERT_GE(fd, 0);
    const std::string request = std::string("GET ") + target + " HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n";
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char head[12] = {};
    timeval timeout{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    EXPECT_EQ(recv(fd, head, sizeof head, MSG_WAITALL), 12);
    EXPECT_EQ(std::string(head, 12), "HTTP/1.1 200");
    close(fd);
  }
  // Answered before any slow connection's deadline could have made room.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  // Every slow one is closed, those past the address's share at once, the
  // others at the header's deadline.
  int closed = 0;
  for (const int fd : slow) {
    pollfd ready = {fd, POLLIN, 0};
    char byte;
    if (poll(&ready, 1, 10000) > 0 && recv(fd, &byte, 1, 0) <= 0) ++closed;
    close(fd);
  }
  EXPECT_EQ(closed, static_cast<int>(slow.size()));
}

// A connection that has had its answer and trickles a byte every two seconds
// is let go by the deadline, whether it asked to be kept or closed.
TEST(BoardAttack, ATrickleOfBytesDoesNotHoldAConnectionPastItsDeadline) {
  BoardServer board;
  ASSERT_TRUE(board.Running());
  for (const char* connection : {"keep-alive", "close"}) {
    SCOPED_TRACE(connection);
    const int fd = ConnectFrom("127.0.0.1", board.Port());
    ASSERT_GE(fd, 0);
    const std::string request = std::string("GET /healthz HTTP/1.1\r\nHost: t\r\nConnection: ") + connection + "\r\n\r\n";
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char head[12] = {};
    EXPECT_EQ(recv(fd, head, sizeof head, MSG_WAITALL), 12);
    // The deadlines are 3 to 5 s; three times that is the line drawn.
    EXPECT_TRUE(ClosedWhileTrickling(fd, 16));
    close(fd);
  }
}

}  // namespace
