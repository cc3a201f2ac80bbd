/*
 * Builds and reads what the board's tests need. A long true run is made by giving the simulator a
 * script and re-signing its header over that script; the same simulator then re-plays the signed
 * text and reports the checkpoints that go into the final signature. Replays can be signed again
 * under another key, reply bodies are read as JSON objects, verdicts are waited for through
 * BoardServer::Judged, and name statements are signed. Connections can be opened from a chosen
 * loopback source address.
 */
#include "board/board_runs.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <sstream>
#include <thread>

#include "platform/platform.h"
#include "sim/sim_process.h"

namespace boardtest {

using nlohmann::json;

std::string LongSimulatedRun(const std::string& keyHex) {
  // A signed replay holds one game; its header is taken from the first game
  // the simulator keeps, and its keys and checkpoints are those of the whole
  // run of games, as the simulator's re-play of it finds them.
  std::string text = "11 -\n1 Z\n";
  // These runs list the same segments, in the same order, as `text`; the simulator makes the
  // header from `text`, and these runs become the signed script.
  std::vector<ScriptRun> runs = {{11, {}}, {1, {kPadZ, false, false}}};
  for (int game = 0; game < 200; ++game) {
    text += "4988 -\n1 Z\n10 -\n1 Z\n";
    runs.insert(runs.end(), {{4988, {}}, {1, {kPadZ, false, false}}, {10, {}}, {1, {kPadZ, false, false}}});
  }
  text += "6000 -\n";
  runs.push_back({6000, {}});
  Replay replay = Parsed(SimulatedRun(keyHex, text));
  replay.script.runs = runs;
  replay.header.frames = replay.script.Length();
  // Zeroed checkpoints of the right count let the replay be signed and re-played once; the
  // simulator's hash file then supplies the game's own values.
  replay.header.checkpoints.assign(static_cast<std::size_t>(replay.header.frames / kCheckpointFrames), 0);
  std::array<std::uint8_t, kKeySeedSize> seed{};
  // The seed is parsed from the same hex that SimulatedRun used, so the long run is signed by the
  // key that signed the header.
  EXPECT_TRUE(ParseHex(keyHex, seed));
  PlayerKey key;
  EXPECT_TRUE(PlayerKeyFromSeed(seed, key));

  // The simulator re-plays it as the board does and says its checkpoints.
  simtest::Sandbox box;
  box.Write("long.replay", SignedReplayText(replay.header, replay.script, key));
  const auto run = box.Run({"--replay", "long.replay", "--hashes", "h.txt"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::istringstream hashes(box.Read("h.txt"));
  replay.header.checkpoints.clear();
  // The hash file is read three words at a time, and only "checkpoint" lines count, with the hash
  // in hex; for example, a line "checkpoint F H" adds H.
  for (std::string word, frame, hash; hashes >> word >> frame >> hash;) {
    if (word == "checkpoint") replay.header.checkpoints.push_back(std::stoull(hash, nullptr, 16));
  }
  EXPECT_EQ(static_cast<std::int64_t>(replay.header.checkpoints.size()), replay.header.frames / kCheckpointFrames);
  return SignedReplayText(replay.header, replay.script, key);
}

Replay Parsed(const std::string& text) {
  Replay replay;
  std::string error;
  EXPECT_TRUE(ParseReplay(text, "r", replay, error)) << error;
  return replay;
}

std::string SignedBy(Replay replay, const PlayerKey& key) {
  replay.header.key = key.publicKey;
  // Deriving the seed from the new public key and the unchanged nonce makes the re-signed run
  // carry that key's own seed.
  replay.header.seed = DerivedSeed(key.publicKey, replay.header.nonce);
  return SignedReplayText(replay.header, replay.script, key);
}

json Body(const Reply& reply) {
  // Parsing without exceptions yields a discarded value on bad input; anything that is not an
  // object, including an empty body, becomes {}.
  const json value = json::parse(reply.body, nullptr, false);
  return value.is_object() ? value : json::object();
}

json Verdict(const BoardServer& board, const std::string& id) { return Body(board.Judged(id)); }

std::string NameBody(const PlayerKey& key, const std::string& name, std::int64_t number) {
  return json{{"name", name}, {"number", number}, {"signature", HexText(Sign(key, NameStatement(key.publicKey, number, name)))}}
      .dump();
}

int ConnectFrom(const std::string& from, int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, from.c_str(), &local.sin_addr);
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(static_cast<std::uint16_t>(port));
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Binding to `from` with port 0 fixes the source address and lets the system choose the source
  // port; if either bind or connect fails, the socket is closed.
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace boardtest
