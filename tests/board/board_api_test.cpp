// The board over real HTTP: a run made by the simulator with --key is
// verified by re-playing it and listed with the score the server computed;
// every tampering and abuse is refused with its status and reason and leaves
// nothing stored; a run signed after its score was raised is stored only as
// rejected, with the re-play's reason; names are checked and unique by look.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "board/board_runs.h"
#include "board/board_server.h"
#include "board/made_runs.h"
#include "platform/platform.h"
#include "replay/replay_text.h"
#include "replay/signing.h"

namespace {

using namespace boardtest;
using nlohmann::json;

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The memory a re-play may use in the limits test.
constexpr const char* kVerifyMemoryMiB = "128";
constexpr const char* kPlayerKey = "1111111111111111111111111111111111111111111111111111111111111111";
// Nothing held after the start: the game is lost within a few thousand frames.
const std::string kScript = "11 -\n1 Z\n6000 -\n";

class Board : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(board.Running());
    valid = SimulatedRun(kPlayerKey, kScript);
    replay = Parsed(valid);
  }
  BoardServer board{{"--verifiers", "1", "--rate-address", "0", "--rate-key", "0", "--allow-origin",
                     "https://play.example"}};
  std::string valid;
  Replay replay;
};

TEST_F(Board, AValidRunIsVerifiedAndListedWithTheComputedScoreAndEveryAbuseIsRefused) {
  const Reply submitted = board.Send("POST", "/api/v1/runs", valid);
  ASSERT_EQ(submitted.status, 202) << submitted.body;
  const std::string id = Body(submitted)["id"];
  EXPECT_EQ(id, DigestText(valid));
  const json run = Verdict(board, id);
  ASSERT_EQ(run["status"], "verified") << run.dump();
  EXPECT_EQ(run["score"], replay.header.score);
  EXPECT_EQ(run["frames"], replay.header.frames);
  EXPECT_EQ(board.Send("POST", "/api/v1/runs", valid).status, 200) << "the same file again";
  EXPECT_EQ(Body(board.Send("POST", "/api/v1/runs", valid))["id"], id);
  const Reply file = board.Get("/api/v1/runs/" + id + "/replay");
  EXPECT_EQ(file.body, valid);
  EXPECT_NE(file.headers.find("nosniff"), std::string::npos);

  // Each refused at once, with its status and reason; nothing of it stored.
  const PlayerKey mine = FixedKey(0x11);
  const PlayerKey other = FixedKey(0x22);
  std::string brokenSignature = valid;
  brokenSignature[valid.size() - 3] = valid[valid.size() - 3] == '0' ? '1' : '0';
  // The same run's header as an unsigned replay's.
  const auto Unsigned = [](ReplayHeader header) {
    header.format = kReplayFormat;
    return header;
  };
  Replay tooLong = replay;
  tooLong.header.frames = 5 * 60 * 60 * 60 + 1;
  tooLong.header.checkpoints.assign(static_cast<std::size_t>(tooLong.header.frames / 600), 0);
  Replay longerKeys = replay;
  longerKeys.script.runs.push_back({600, {}});
  // The signed part with comment lines after the keys, signed again.
  std::string padded = valid.substr(0, valid.rfind("# signature "));
  for (int i = 0; i < 1000; ++i) padded += "# the store is mine\n";
  padded += "\n\n# signature " + HexText(Sign(mine, padded + "\n\n")) + "\n";
  const int signatureLine = static_cast<int>(std::count(valid.begin(), valid.end(), '\n'));
  const std::string signatureAt = "replay:" + std::to_string(signatureLine) + ": bad signature";
  const std::string head = "POST /api/v1/runs HTTP/1.1\r\nHost: t\r\nConnection: close\r\n";
  const struct {
    const char* abuse;
    std::string request;
    int status;
    std::string reason;
  } cases[] = {
      {"a header's score raised", Replace(valid, "# score ", "# score 9"), 400, signatureAt},
      {"a signature broken", brokenSignature, 400, signatureAt},
      {"a key swapped", Replace(valid, HexText(mine.publicKey), HexText(other.publicKey)), 400,
       "replay:5: the seed is not the one this key and nonce give"},
      {"another player's run re-signed under a new key", SignedBy(replay, other), 409, "a copy: run " + id},
      {"a checkpoint changed", Replace(valid, HashText(replay.header.checkpoints[0]), HashText(~replay.header.checkpoints[0])),
       400, signatureAt},
      {"a truncated file", valid.substr(0, valid.size() - 100), 400, "the last line is not the signature"},
      {"a 5-hour frame claim", SignedReplayText(tooLong.header, replay.script, mine), 400,
       "replay:8: the run is longer than 1080000 frames"},
      {"an unsigned replay", ReplayText(Unsigned(replay.header), replay.script), 400,
       "replay:1: the board takes signed replays (formats 2 and 4) only"},
      {"keys past the header's frames", SignedReplayText(longerKeys.header, longerKeys.script, mine), 400,
       "replay:8: the keys run " + std::to_string(replay.header.frames + 600) + " frames, the header says"},
      {"padded with comments and blank lines", padded, 400, "(comments, blank lines) are refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.abuse);
    const Reply reply = board.Send("POST", "/api/v1/runs", c.request);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    EXPECT_NE(Body(reply).value("error", "").find(c.reason), std::string::npos) << reply.body;
    EXPECT_EQ(board.Get("/api/v1/runs/" + DigestText(c.request)).status, 404) << "stored";
  }
  const struct {
    const char* abuse;
    std::string request;
    int status;
    const char* reason;
  } transport[] = {
      {"a body over the limit", head + "Content-Length: 1048577\r\n\r\n" + std::string(1048577, '#'), 413,
       "larger than 1048576 bytes"},
      {"a chunked body", head + "Transfer-Encoding: chunked\r\n\r\n" + std::to_string(valid.size()) + "\r\n" + valid + "\r\n0\r\n\r\n",
       411, "chunked bodies are refused"},
      {"an encoded body", head + "Content-Encoding: gzip\r\nContent-Length: 4\r\n\r\nabcd", 415, "encoded bodies"},
      {"no Content-Length", head + "\r\n", 411, "Content-Length is required"},
  };
  for (const auto& c : transport) {
    SCOPED_TRACE(c.abuse);
    const Reply reply = board.Raw(c.request);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    EXPECT_NE(Body(reply).value("error", "").find(c.reason), std::string::npos) << reply.body;
  }

  // The board holds the one run, and the metrics nothing else.
  const json listed = Body(board.Get("/api/v1/board"));
  ASSERT_EQ(listed["runs"].size(), 1u) << listed.dump();
  EXPECT_EQ(listed["runs"][0]["id"], id);
  EXPECT_EQ(listed["runs"][0]["rank"], 1);
  EXPECT_EQ(listed["runs"][0]["score"], replay.header.score);
  // Cross-origin reads for the listed origin only.
  for (const std::string origin : {"https://play.example", "https://elsewhere.example"}) {
    const Reply read = board.Raw("GET /api/v1/board HTTP/1.1\r\nHost: t\r\nOrigin: " + origin +
                                 "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(read.headers.find("Access-Control-Allow-Origin: " + origin) != std::string::npos,
              origin == "https://play.example")
        << read.headers;
  }
  const std::string metrics = board.GetMetrics().body;
  EXPECT_NE(metrics.find("corvanet_board_runs_verified_total 1\n"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("corvanet_board_queue_depth 0\n"), std::string::npos) << metrics;
  EXPECT_EQ(metrics.find("corvanet_board_runs_rejected_total{"), std::string::npos) << metrics;
}

TEST_F(Board, ARunSignedWithARaisedScoreIsRejectedByTheReplayAndNeverListed) {
  Replay forged = replay;
  forged.header.score += 1000;
  const std::string text = SignedReplayText(forged.header, forged.script, FixedKey(0x11));
  const Reply submitted = board.Send("POST", "/api/v1/runs", text);
  ASSERT_EQ(submitted.status, 202) << submitted.body;
  const json run = Verdict(board, Body(submitted)["id"]);
  EXPECT_EQ(run["status"], "rejected") << run.dump();
  EXPECT_EQ(run["score"], nullptr);
  EXPECT_EQ(run["reason"].get<std::string>().rfind("score: the game ended with " +
                                                   std::to_string(replay.header.score) + ", the header says", 0),
            0u)
      << run.dump();
  EXPECT_EQ(Body(board.Get("/api/v1/board"))["runs"].size(), 0u);
  EXPECT_NE(board.GetMetrics().body.find("corvanet_board_runs_rejected_total{reason=\"score\"} 1\n"),
            std::string::npos);
}

TEST_F(Board, NamesAreSignedCheckedAndUniqueByLookAndShownEscaped) {
  const PlayerKey mine = FixedKey(0x11);
  const PlayerKey other = FixedKey(0x22);
  const std::string myPath = "/api/v1/players/" + HexText(mine.publicKey) + "/name";
  const std::string otherPath = "/api/v1/players/" + HexText(other.publicKey) + "/name";
  ASSERT_EQ(board.Send("PUT", myPath, NameBody(mine, "alice")).status, 200);
  const struct {
    const char* abuse;
    std::string path;
    std::string body;
    int status;
    const char* reason;
  } cases[] = {
      {"a name with <script>", otherPath, NameBody(other, "<script>x"), 400, "U+003C"},
      {"a right-to-left override", otherPath, NameBody(other, "bob\u202Eevil"), 400, "U+202E"},
      {"an invisible joiner", otherPath, NameBody(other, "bo\u200Db"), 400, "U+200D"},
      {"a look-alike of a taken name", otherPath, NameBody(other, "\u0430lice"), 409, "looks like it"},
      {"the same name in capitals", otherPath, NameBody(other, "ALICE"), 409, "looks like it"},
      {"too long", otherPath, NameBody(other, "abcdefghijklmnopq"), 400, "1 to 16"},
      {"not NFC", otherPath, NameBody(other, "bo\u0301b"), 400, "normalization form C"},
      {"signed by another key", otherPath, NameBody(mine, "bob"), 400, "bad signature"},
      {"not JSON", otherPath, "{\"name\": \"bob\"", 400, "expected"},
      {"no number", otherPath,
       json{{"name", "bob"}, {"signature", HexText(Sign(other, "corvanet-board name\n" + HexText(other.publicKey) + "\nbob"))}}
           .dump(),
       400, "signed with a number"},
      {"the number not the one signed", otherPath, Replace(NameBody(other, "bob", 7), "\"number\":7", "\"number\":8"), 400,
       "bad signature"},
      {"a number past 2^53", otherPath, NameBody(other, "bob", std::int64_t{1} << 53), 400, "the number is 1 to"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.abuse);
    const Reply reply = board.Send("PUT", c.path, c.body);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    EXPECT_NE(Body(reply).value("error", "").find(c.reason), std::string::npos) << reply.body;
  }
  // A name in another script is a name.
  EXPECT_EQ(board.Send("PUT", otherPath, NameBody(other, "Ωμέγα 2")).status, 200);

  // The run of the named key shows its name, in the API and on the page.
  const Reply submitted = board.Send("POST", "/api/v1/runs", valid);
  ASSERT_EQ(submitted.status, 202);
  const std::string id = Body(submitted)["id"];
  ASSERT_EQ(Verdict(board, id)["status"], "verified");
  EXPECT_EQ(Body(board.Get("/api/v1/runs/" + id))["name"], "alice");
  const std::string page = board.Get("/").body;
  const std::string player = "/players/" + HexText(mine.publicKey);
  EXPECT_NE(page.find("<a href=\"" + player + "\">alice</a>"), std::string::npos) << page;
  EXPECT_NE(page.find("<a href=\"/runs/" + id + "\">"), std::string::npos) << page;
  EXPECT_EQ(page.find("<script"), std::string::npos);
  const std::string runPage = board.Get("/runs/" + id).body;
  EXPECT_NE(runPage.find("href=\"/play/?replay=/api/v1/runs/" + id + "/replay\""), std::string::npos) << runPage;
  EXPECT_NE(runPage.find("<a href=\"" + player + "\">alice</a>"), std::string::npos) << runPage;
  EXPECT_EQ(runPage.find("<script"), std::string::npos);
}

// Past a limit a submission waits, told how long, and nothing is stored.
TEST(BoardLimits, ARateOrAFullQueueRefusesWithRetryAfterAndStoresNothing) {
  const std::string first = SimulatedRun(kPlayerKey, kScript);
  const std::string second = SimulatedRun(kPlayerKey, "11 -\n1 Z\n30 -\n1 L\n6000 -\n");
  const struct {
    const char* limit;
    std::vector<std::string> flags;
    int firstStatus;  // of the first submission
    int status;       // of the second
  } cases[] = {
      {"per address", {"--verifiers", "0", "--rate-address", "1", "--burst", "1"}, 202, 429},
      {"per key", {"--verifiers", "0", "--rate-key", "1", "--burst", "1"}, 202, 429},
      {"queue depth", {"--verifiers", "0", "--max-queue", "1"}, 202, 503},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    BoardServer board(c.flags);
    ASSERT_TRUE(board.Running());
    EXPECT_EQ(board.Send("POST", "/api/v1/runs", first).status, c.firstStatus);
    const Reply reply = board.Send("POST", "/api/v1/runs", second);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    EXPECT_NE(reply.headers.find("Retry-After: "), std::string::npos) << reply.headers;
    EXPECT_EQ(board.Get("/api/v1/runs/" + DigestText(second)).status, 404) << "stored";
  }
}

// The valid run with `runs` more runs of the script after it, its header's
// frames and checkpoints made to fit and signed again by its key.
std::string Lengthened(const Replay& replay, const std::vector<ScriptRun>& runs) {
  Replay longer = replay;
  longer.script.runs.insert(longer.script.runs.end(), runs.begin(), runs.end());
  longer.header.frames = longer.script.Length();
  longer.header.checkpoints.resize(static_cast<std::size_t>(longer.header.frames / kCheckpointFrames));
  return SignedReplayText(longer.header, longer.script, FixedKey(0x11));
}

// A re-play past its child's CPU time or memory is stopped at the limit: the
// run is rejected with that limit as its reason, nothing of it is listed, and
// the same server goes on to verify the next run under the same limits.
TEST(BoardLimits, ARePlayPastItsCpuTimeOrMemoryIsRejectedWithTheLimitAndTheServerGoesOn) {
  const std::string valid = SimulatedRun(kPlayerKey, kScript);
  const Replay replay = Parsed(valid);
  // Six million one-frame runs, 24 MB of text: reading and parsing them
  // takes about 280 MiB of address space, twice the limit below, which is
  // itself twice what the valid run takes (about 60 MiB, mostly libraries).
  std::vector<ScriptRun> taps(6000000, ScriptRun{1, {}});
  for (std::size_t i = 0; i < taps.size(); i += 2) taps[i].input.padBits = kPadZ;
  const std::vector<std::string> open = {"--verifiers", "1", "--rate-address", "0", "--rate-key", "0"};
  const struct {
    const char* limit;
    std::vector<std::string> flags;
    std::string run;
    const char* code;
    std::string reason;
  } cases[] = {
      {"CPU time", {"--verify-cpu", "1"}, LongSimulatedRun(kPlayerKey), "cpu",
       "the re-play used more than 1 s of CPU time"},
      {"memory",
       {"--verify-memory", kVerifyMemoryMiB, "--max-frames", "7000000", "--body-limit", "33554432"},
       Lengthened(replay, taps), "memory", "the re-play needed more than " + std::string(kVerifyMemoryMiB) +
       " MiB of memory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    std::vector<std::string> flags = open;
    flags.insert(flags.end(), c.flags.begin(), c.flags.end());
    BoardServer board(flags);
    ASSERT_TRUE(board.Running());
    const Reply submitted = board.Send("POST", "/api/v1/runs", c.run);
    ASSERT_EQ(submitted.status, 202) << submitted.body;
    const json run = Verdict(board, Body(submitted)["id"]);
    EXPECT_EQ(run["status"], "rejected") << run.dump();
    EXPECT_EQ(run["score"], nullptr);
    EXPECT_EQ(run.value("reason", ""), c.reason) << run.dump();
    const std::string metrics = board.GetMetrics().body;
    EXPECT_NE(metrics.find("corvanet_board_runs_rejected_total{reason=\"" + std::string(c.code) + "\"} 1\n"),
              std::string::npos)
        << metrics;
    EXPECT_EQ(Body(board.Get("/api/v1/board"))["runs"].size(), 0u);

    const Reply next = board.Send("POST", "/api/v1/runs", valid);
    ASSERT_EQ(next.status, 202) << next.body;
    const json verified = Verdict(board, Body(next)["id"]);
    EXPECT_EQ(verified["status"], "verified") << verified.dump();
    EXPECT_EQ(verified["score"], replay.header.score);
    EXPECT_EQ(board.Get("/healthz").status, 200);
  }
}

// The re-play itself, as the server's child runs it: the frame cap holds
// there too, and its verdict is the game's.
TEST(BoardCheck, TheChildReplaysWithinTheFrameCapAndGivesTheComputedVerdict) {
  const std::string valid = SimulatedRun(kPlayerKey, kScript);
  const Replay replay = Parsed(valid);
  testsupport::TempDir folder;
  {
    std::ofstream(folder.File("run.replay"), std::ios::binary) << valid;
  }
  const auto check = [&](const std::string& frames) {
    const std::string command = std::string(CORVANET_BOARD_PATH) + " check --max-frames " + frames + " < " +
                                folder.File("run.replay");
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
      EXPECT_EQ(pclose(pipe), 0);
    }
    return out;
  };
  // The start and the game's own frames, from the frame that began it to the
  // one that ended it, then the game's fingerprint, the same each time.
  const std::string verdict = check(std::to_string(replay.header.frames));
  const std::string expected = "verified " + std::to_string(replay.header.score) + " " +
                               std::to_string(replay.header.frames) + " " + HashText(replay.header.stateHash) +
                               " 0 " + std::to_string(replay.header.frames - replay.header.firstFrame) + " 0x";
  EXPECT_EQ(verdict.substr(0, expected.size()), expected) << verdict;
  EXPECT_EQ(verdict.size(), expected.size() + 16 + 1) << verdict;
  EXPECT_EQ(check(std::to_string(replay.header.frames)), verdict);
  EXPECT_EQ(check(std::to_string(replay.header.frames - 1)).rfind("rejected too-long ", 0), 0u);
}

}  // namespace

namespace {

// Two players, one game started at progress 0 and one at 4000 (down held as
// Z was pressed on the title): each on its own start's board, both on the
// board of all starts, with the start the re-play found; pages by cursor and
// around a player; each board's tag answered 304 while it holds.
TEST_F(Board, EachStartHasItsBoardAndAllStartsShareOneReadByCursorOrAroundAPlayer) {
  const std::string other = "3333333333333333333333333333333333333333333333333333333333333333";
  const std::string late = SimulatedRun(other, "11 -\n1 DZ\n6000 -\n");
  const std::string otherKey = HexText(FixedKey(0x33).publicKey);
  std::map<int, std::string> ids;  // by start
  for (const auto& [start, text] : {std::pair{0, valid}, std::pair{4000, late}}) {
    const Reply submitted = board.Send("POST", "/api/v1/runs", text);
    ASSERT_EQ(submitted.status, 202) << submitted.body;
    ids[start] = Body(submitted)["id"];
    const json run = Verdict(board, ids[start]);
    ASSERT_EQ(run["status"], "verified") << run.dump();
    EXPECT_EQ(run["start"], start);
    EXPECT_EQ(run["game_frames"], Parsed(text).header.frames - Parsed(text).header.firstFrame);
  }
  const auto listed = [&](const std::string& query) {
    std::vector<std::string> rows;
    const json page = Body(board.Get("/api/v1/board" + query));
    for (const json& row : page["runs"]) rows.push_back(row["id"]);
    return rows;
  };
  EXPECT_EQ(listed("?start=0"), std::vector<std::string>{ids[0]});
  EXPECT_EQ(listed("?start=4000&period=week"), std::vector<std::string>{ids[4000]});
  EXPECT_TRUE(listed("?start=1000").empty());
  EXPECT_EQ(listed("").size(), 2u);
  EXPECT_EQ(listed("?period=day").size(), 2u);

  // A page of one, then the page after it: ranks go on, and the end says so.
  const json first = Body(board.Get("/api/v1/board?limit=1"));
  ASSERT_EQ(first["runs"].size(), 1u);
  ASSERT_TRUE(first["next"].is_string()) << first.dump();
  const json second = Body(board.Get("/api/v1/board?limit=1&after=" + first["next"].get<std::string>()));
  ASSERT_EQ(second["runs"].size(), 1u) << second.dump();
  EXPECT_EQ(second["runs"][0]["rank"], 2);
  EXPECT_NE(second["runs"][0]["id"], first["runs"][0]["id"]);
  EXPECT_TRUE(second["next"].is_null());
  const json around = Body(board.Get("/api/v1/board?around=" + otherKey));
  ASSERT_EQ(around["runs"].size(), 2u);
  for (const json& row : around["runs"]) EXPECT_EQ(row["start"], row["player"] == otherKey ? 4000 : 0);
  for (const char* bad : {"?start=500", "?period=year", "?after=1.2.3", "?around=zz", "?limit=0", "?start=0&start=0",
                          "?after=1.0.0.00000000000000000000000000000000&around=" "3333"}) {
    EXPECT_EQ(board.Get(std::string("/api/v1/board") + bad).status, 400) << bad;
  }

  // The player's page and the run's, as JSON and as HTML.
  const json player = Body(board.Get("/api/v1/players/" + otherKey));
  ASSERT_FALSE(player["boards"].empty()) << player.dump();
  for (const json& place : player["boards"]) EXPECT_EQ(place["id"], ids[4000]);
  ASSERT_EQ(player["runs"].size(), 1u);
  EXPECT_EQ(player["runs"][0]["status"], "verified");
  const std::string page = board.Get("/?start=4000").body;
  EXPECT_NE(page.find("/runs/" + ids[4000]), std::string::npos) << page;
  EXPECT_EQ(page.find("/runs/" + ids[0]), std::string::npos) << page;
  EXPECT_NE(board.Get("/players/" + otherKey).body.find("/runs/" + ids[4000]), std::string::npos);
  EXPECT_NE(board.Get("/runs/" + ids[4000]).body.find("<th>start</th><td>4000</td>"), std::string::npos);

  // The tag: the same board, the same tag and 304; another board, another tag.
  const Reply tagged = board.Get("/api/v1/board?start=0");
  const std::size_t at = tagged.headers.find("ETag: ");
  ASSERT_NE(at, std::string::npos) << tagged.headers;
  const std::string tag = tagged.headers.substr(at + 6, tagged.headers.find("\r\n", at) - at - 6);
  EXPECT_NE(tagged.headers.find("Cache-Control: public, max-age="), std::string::npos);
  const Reply again = board.Raw("GET /api/v1/board?start=0 HTTP/1.1\r\nHost: t\r\nIf-None-Match: " + tag +
                                "\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(again.status, 304);
  EXPECT_TRUE(again.body.empty());
  EXPECT_EQ(board.Get("/api/v1/board?start=4000").headers.find("ETag: " + tag), std::string::npos);
  const Reply page304 = board.Raw("GET /?start=0 HTTP/1.1\r\nHost: t\r\nIf-None-Match: " + tag +
                                  "\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(page304.status, 200) << "the page and the JSON are two answers with two tags";
}

}  // namespace
