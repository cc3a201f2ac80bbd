// What the board's tests make and read, besides made_runs.h (fixed player
// keys, runs made by the simulator under a key): replays signed again, a
// run's verdict waited for, signed name statements, and a client that opens
// connections from any loopback address.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "board/board_server.h"
#include "board/made_runs.h"
#include "replay/replay_text.h"
#include "replay/signing.h"

namespace boardtest {

// A true run of about a million frames (200 games started and lost, every
// checkpoint the game's own): seconds of CPU time to re-play to its end.
std::string LongSimulatedRun(const std::string& keyHex);

Replay Parsed(const std::string& text);

// The same replay signed by another key, its seed made that key's.
std::string SignedBy(Replay replay, const PlayerKey& key);

// The body as a JSON object; an empty one when it is not.
nlohmann::json Body(const Reply& reply);

// The verifier's verdict on run `id`, waited for as BoardServer::Judged waits.
nlohmann::json Verdict(const BoardServer& board, const std::string& id);

// A name statement for `key`, signed with `number` as the game signs it.
std::string NameBody(const PlayerKey& key, const std::string& name, std::int64_t number = 1);

// A connection to 127.0.0.1:`port` from the loopback address `from`
// (127.0.0.2 is another client than 127.0.0.1); -1 when it cannot be opened.
int ConnectFrom(const std::string& from, int port);

}  // namespace boardtest
