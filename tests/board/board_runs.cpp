#include "board/board_runs.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <thread>

#include "sim/sim_process.h"

namespace boardtest {

using nlohmann::json;

std::string LongSimulatedRun(const std::string& keyHex) {
  std::string script = "11 -\n1 Z\n";
  for (int game = 0; game < 200; ++game) script += "4988 -\n1 Z\n10 -\n1 Z\n";
  return SimulatedRun(keyHex, script + "6000 -\n");
}

Replay Parsed(const std::string& text) {
  Replay replay;
  std::string error;
  EXPECT_TRUE(ParseReplay(text, "r", replay, error)) << error;
  return replay;
}

std::string SignedBy(Replay replay, const PlayerKey& key) {
  replay.header.key = key.publicKey;
  replay.header.seed = DerivedSeed(key.publicKey, replay.header.nonce);
  return SignedReplayText(replay.header, replay.script, key);
}

json Body(const Reply& reply) {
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
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace boardtest
