// Two keys made one player over real HTTP: after a join both keys signed,
// their runs are listed under one name, one row per board (the better of
// the two), on the player's page whichever key asks, and `rebuild` makes the
// same rows; a join with a wrong signature, an old or spent code, or a
// malformed body is refused and changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "board/board_runs.h"
#include "board/board_server.h"
#include "board/made_runs.h"
#include "replay/join_code.h"
#include "replay/signing.h"

namespace {

using namespace boardtest;
using nlohmann::json;

const std::vector<std::string> kNoRates = {"--rate-address", "0", "--rate-key", "0", "--verifiers", "1"};
// Nothing held after the start, and a few shots after it: two games that
// end with different scores.
const std::string kPlainScript = "11 -\n1 Z\n6000 -\n";
const std::string kFiringScript = "11 -\n1 Z\n40 -\n1 Z\n40 -\n1 Z\n40 -\n1 Z\n40 -\n1 Z\n6000 -\n";

std::int64_t Now() { return static_cast<std::int64_t>(std::time(nullptr)); }

// The code `key` shows, as the game makes it.
std::string CodeOf(const PlayerKey& key, std::int64_t number, std::int64_t until = Now() + kJoinCodeSeconds) {
  JoinOffer offer;
  offer.key = key.publicKey;
  offer.number = number;
  offer.until = until;
  offer.signature = Sign(key, JoinOfferText(offer.key, number, until));
  return JoinCodeText(offer);
}

// What `joining` sends once it has pasted `code`: the code, its key, and its
// signature over the whole.
std::string JoinBody(const std::string& code, const PlayerKey& joining) {
  JoinOffer offer;
  EXPECT_TRUE(ParseJoinCode(code, offer)) << code;
  return json{{"code", code},
              {"key", HexText(joining.publicKey)},
              {"signature", HexText(Sign(joining, JoinStatementText(offer, joining.publicKey)))}}
      .dump();
}

std::string NamePath(const PlayerKey& key) { return "/api/v1/players/" + HexText(key.publicKey) + "/name"; }

// Every board a run of start 0 made today is on, as the API names them.
const std::vector<std::string> kBoards = {"",
                                          "period=month",
                                          "period=week",
                                          "period=day",
                                          "start=0",
                                          "start=0&period=month",
                                          "start=0&period=week",
                                          "start=0&period=day"};

// The rows of every board, for comparing one state of the store with another.
std::vector<json> AllBoards(const BoardServer& board) {
  std::vector<json> boards;
  for (const std::string& query : kBoards) boards.push_back(Body(board.Get("/api/v1/board?" + query))["runs"]);
  return boards;
}

std::string Verified(const BoardServer& board, const std::string& replay) {
  const Reply submitted = board.Send("POST", "/api/v1/runs", replay);
  EXPECT_EQ(submitted.status, 202) << submitted.body;
  const std::string id = Body(submitted).value("id", "");
  EXPECT_EQ(Verdict(board, id)["status"], "verified");
  return id;
}

class BoardJoin : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(board.Running());
    idA = Verified(board, SimulatedRun(HexText(a.seed), kPlainScript));
    idB = Verified(board, SimulatedRun(HexText(b.seed), kFiringScript));
    scoreA = Verdict(board, idA)["score"];
    scoreB = Verdict(board, idB)["score"];
    // The better run is the joining key's, so the joined row is not simply the offering key's old one.
    ASSERT_GT(scoreB, scoreA) << "the two scripts' games no longer end apart";
    ASSERT_EQ(board.Send("PUT", NamePath(a), NameBody(a, "Ada", 1)).status, 200);
    ASSERT_EQ(board.Send("PUT", NamePath(b), NameBody(b, "Bea", 1)).status, 200);
  }

  BoardServer board{kNoRates};
  PlayerKey a = FixedKey(0x21);
  PlayerKey b = FixedKey(0x22);
  PlayerKey c = FixedKey(0x23);
  std::string idA, idB;
  int scoreA = 0, scoreB = 0;
};

TEST_F(BoardJoin, TwoKeysJoinedAreOnePlayerOnEveryBoardAndPage) {
  for (const json& rows : AllBoards(board)) EXPECT_EQ(rows.size(), 2u) << rows;

  const Reply joined = board.Send("POST", "/api/v1/join", JoinBody(CodeOf(a, 1000), b));
  ASSERT_EQ(joined.status, 200) << joined.body;
  const std::string hexA = HexText(a.publicKey), hexB = HexText(b.publicKey);
  std::vector<std::string> both = {hexA, hexB};
  std::sort(both.begin(), both.end());
  EXPECT_EQ(Body(joined)["player"], hexA);
  EXPECT_EQ(Body(joined)["keys"], json(both));
  EXPECT_EQ(Body(joined)["name"], "Ada") << "the offering player's name stays";

  // One row on every board: the better run, under the one name.
  const std::vector<json> after = AllBoards(board);
  for (std::size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(kBoards[i]);
    ASSERT_EQ(after[i].size(), 1u) << after[i];
    EXPECT_EQ(after[i][0]["id"], idB);
    EXPECT_EQ(after[i][0]["score"], scoreB);
    EXPECT_EQ(after[i][0]["name"], "Ada");
    EXPECT_EQ(after[i][0]["player"], hexA);
  }
  // The player's page, asked by either key: both keys' runs, the one name.
  for (const std::string& key : both) {
    SCOPED_TRACE(key);
    const json player = Body(board.Get("/api/v1/players/" + key));
    EXPECT_EQ(player["player"], hexA);
    EXPECT_EQ(player["name"], "Ada");
    EXPECT_EQ(player["keys"], json(both));
    std::vector<std::string> runs;
    for (const json& run : player["runs"]) runs.push_back(run["id"]);
    EXPECT_EQ(runs.size(), 2u);
    EXPECT_NE(std::find(runs.begin(), runs.end(), idA), runs.end());
    EXPECT_NE(std::find(runs.begin(), runs.end(), idB), runs.end());
    const Reply html = board.Get("/players/" + key);
    EXPECT_NE(html.body.find("Ada"), std::string::npos);
    for (const std::string& id : {idA, idB}) EXPECT_NE(html.body.find(id), std::string::npos) << id;
    for (const std::string& k : both) EXPECT_NE(html.body.find(k), std::string::npos) << k;
  }
  // A run names its player and the key that signed it.
  const json runB = Body(board.Get("/api/v1/runs/" + idB));
  EXPECT_EQ(runB["name"], "Ada");
  EXPECT_EQ(runB["player"], hexA);
  EXPECT_EQ(runB["key"], hexB);
  // The player is found around either key.
  EXPECT_EQ(Body(board.Get("/api/v1/board?around=" + hexB + "&limit=3"))["runs"][0]["id"], idB);

  // The joining player's old name is free for anyone; a joined key renames the player.
  const PlayerKey e = FixedKey(0x24);
  EXPECT_EQ(board.Send("PUT", NamePath(e), NameBody(e, "Bea", 1)).status, 200);
  ASSERT_EQ(board.Send("PUT", NamePath(b), NameBody(b, "Bee", 2)).status, 200);
  EXPECT_EQ(Body(board.Get("/api/v1/board"))["runs"][0]["name"], "Bee");

  // A copy is a copy whichever of the player's keys signs it.
  const Reply copy = board.Send("POST", "/api/v1/runs", SignedBy(Parsed(SimulatedRun(HexText(a.seed), kPlainScript)), b));
  EXPECT_EQ(copy.status, 409) << copy.body;

  // A key of a joined player joining a third: its whole player goes, both
  // keys, and its name with it, the third key having none.
  const Reply third = board.Send("POST", "/api/v1/join", JoinBody(CodeOf(c, 5000), a));
  ASSERT_EQ(third.status, 200) << third.body;
  EXPECT_EQ(Body(third)["keys"].size(), 3u);
  EXPECT_EQ(Body(third)["player"], HexText(c.publicKey));
  EXPECT_EQ(Body(third)["name"], "Bee");
  for (const json& rows : AllBoards(board)) {
    ASSERT_EQ(rows.size(), 1u) << rows;
    EXPECT_EQ(rows[0]["id"], idB);
    EXPECT_EQ(rows[0]["name"], "Bee");
  }
  // The name moved whole: still no one else's, and still the player's to change.
  EXPECT_EQ(board.Send("PUT", NamePath(e), NameBody(e, "BEE", 2)).status, 409);
  EXPECT_EQ(board.Send("PUT", NamePath(c), NameBody(c, "bee", 1)).status, 200);

  // The boards made again from the runs alone are the boards kept live.
  const std::vector<json> live = AllBoards(board);
  ASSERT_TRUE(RunClient({CORVANET_BOARD_PATH, "rebuild", "--db", board.DbUrl()}));
  EXPECT_EQ(AllBoards(board), live);
}

// Each refused join changes nothing: the two players stay apart, with their
// rows and names.
TEST_F(BoardJoin, AJoinWithABadSignatureAnOldCodeOrABadBodyIsRefused) {
  const std::vector<json> before = AllBoards(board);
  const std::string code = CodeOf(a, 1000);
  JoinOffer offer;
  ASSERT_TRUE(ParseJoinCode(code, offer));
  const std::string hexB = HexText(b.publicKey);
  const auto signedBy = [&](const PlayerKey& signer, const std::string& statement) {
    return HexText(Sign(signer, statement));
  };
  // The code signed by another key than the one it names.
  JoinOffer forged = offer;
  forged.signature = Sign(c, JoinOfferText(offer.key, offer.number, offer.until));
  // The code with its end moved after signing.
  JoinOffer stretched = offer;
  stretched.until += 60;
  const struct {
    const char* what;
    std::string body;
    int status;
  } cases[] = {
      {"the code's signature is another key's", JoinBody(JoinCodeText(forged), b), 400},
      {"the code's end changed after signing", JoinBody(JoinCodeText(stretched), b), 400},
      {"the joining signature is another key's",
       json{{"code", code}, {"key", hexB}, {"signature", signedBy(c, JoinStatementText(offer, b.publicKey))}}.dump(), 400},
      {"the joining key signed for a third key",
       json{{"code", code}, {"key", hexB}, {"signature", signedBy(b, JoinStatementText(offer, c.publicKey))}}.dump(), 400},
      {"the joining key signed the offer alone",
       json{{"code", code}, {"key", hexB}, {"signature", signedBy(b, JoinOfferText(offer.key, offer.number, offer.until))}}.dump(), 400},
      {"an expired code", JoinBody(CodeOf(a, 1000, Now() - 5), b), 400},
      {"a code that would last for hours", JoinBody(CodeOf(a, 1000, Now() + 3 * 3600), b), 400},
      {"a key joining itself", JoinBody(CodeOf(a, 1000), a), 400},
      {"not JSON", "cj1_", 400},
      {"no signature", json{{"code", code}, {"key", hexB}}.dump(), 400},
      {"a field too many", json{{"code", code}, {"key", hexB}, {"signature", std::string(128, '0')}, {"x", 1}}.dump(), 400},
      {"a key in capitals", json{{"code", code}, {"key", std::string(64, 'A')}, {"signature", std::string(128, '0')}}.dump(), 400},
      {"a code cut short", json{{"code", code.substr(0, 80)}, {"key", hexB}, {"signature", std::string(128, '0')}}.dump(), 400},
      {"a code with number 0", json{{"code", "cj1_" + HexText(a.publicKey) + "_0_" + std::to_string(Now() + 60) + "_" +
                                                std::string(128, '0')},
                                    {"key", hexB}, {"signature", std::string(128, '0')}}.dump(), 400},
      {"a number as text", json{{"code", 5}, {"key", hexB}, {"signature", std::string(128, '0')}}.dump(), 400},
  };
  for (const auto& refused : cases) {
    SCOPED_TRACE(refused.what);
    const Reply reply = board.Send("POST", "/api/v1/join", refused.body);
    EXPECT_EQ(reply.status, refused.status) << reply.body;
    EXPECT_EQ(AllBoards(board), before);
    EXPECT_EQ(Body(board.Get("/api/v1/players/" + hexB))["keys"].size(), 1u);
  }
  EXPECT_EQ(board.Send("GET", "/api/v1/join", "").status, 405);

  // Once used, the code is spent; so is every code of that key numbered lower.
  const std::string body = JoinBody(code, b);
  ASSERT_EQ(board.Send("POST", "/api/v1/join", body).status, 200);
  const std::vector<json> joined = AllBoards(board);
  for (const std::string& again : {body, JoinBody(CodeOf(a, 999), c), JoinBody(CodeOf(a, 1000), c)}) {
    const Reply reply = board.Send("POST", "/api/v1/join", again);
    EXPECT_EQ(reply.status, 409) << reply.body;
    EXPECT_NE(Body(reply).value("error", "").find("used already"), std::string::npos) << reply.body;
    EXPECT_EQ(Body(board.Get("/api/v1/players/" + HexText(c.publicKey)))["keys"].size(), 1u);
  }
  // Two keys of one player already: nothing to join.
  const Reply same = board.Send("POST", "/api/v1/join", JoinBody(CodeOf(b, 2000), a));
  EXPECT_EQ(same.status, 409) << same.body;
  EXPECT_EQ(AllBoards(board), joined);
}

}  // namespace
