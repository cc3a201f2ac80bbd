// Talking to a score board over HTTP, one request at a time, waiting for the
// answer: for the sending thread and the command line, never for a frame.
// Every call may block for up to its time limit; none keeps a connection.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "replay/join_code.h"
#include "replay/signing.h"

// Call once, on the main thread, before any other thread starts.
void StartBoardClient();

// A stop that another thread may raise: a request under way gives up at once.
using StopFlag = std::atomic<bool>;

// What became of a run sent to the board.
enum class Sent {
  kAccepted,  // stored (queued, or known already): `id` and `status`
  kRefused,   // the board will never take it: `reason` says why, in its words
  kLater,     // unreachable, busy or rate-limited: try again, not before `retryAfter`
};

struct SentRun {
  Sent outcome = Sent::kLater;
  std::string id;
  std::string status;  // "queued", "verified", "rejected"
  std::string reason;  // kRefused: the board's; kLater: what went wrong
  int retryAfter = 0;  // seconds the board asked for, 0 if it said nothing
};

// POSTs the replay's text to BOARD/api/v1/runs.
SentRun SubmitRun(const std::string& board, const std::string& text, const StopFlag* stop = nullptr);

// A run as the board knows it; nullopt when it could not be asked.
struct RunState {
  std::string status;  // "queued", "verified", "rejected"
  std::optional<std::int64_t> score;
  std::string reason;  // for "rejected"
  std::string name;    // the name the board shows for its player, if any
};
std::optional<RunState> FetchRun(const std::string& board, const std::string& id, const StopFlag* stop = nullptr);

struct BoardRow {
  std::int64_t rank = 0;
  std::string id;
  std::string name;
  std::int64_t score = 0;
  std::int64_t frames = 0;
};

// The board's first `limit` rows (1..100), all starts and all time; false
// when it could not be read, `error` saying why.
bool FetchBoard(const std::string& board, int limit, std::vector<BoardRow>& rows, std::string& error,
                const StopFlag* stop = nullptr);

// Where a verified run stands on the board of its own start, all time, as
// the board tells it: the run's rank there when it is the player's best
// there, and the player's best there either way. Each field is absent when
// the board does not say.
struct RunPlace {
  std::optional<std::int64_t> start;      // the run's start: 0 (a fresh one), 1000, ...
  std::optional<std::int64_t> rank;       // this run's rank: set only when it is the player's best
  std::optional<std::int64_t> bestScore;  // the player's best on that board
  std::optional<std::int64_t> bestRank;
};
// nullopt when the board could not be read.
std::optional<RunPlace> PlaceOf(const std::string& board, const std::string& id, const StopFlag* stop = nullptr);

// Asks the board to show `name` for `key`'s runs, signed by the key. False
// with the board's reason (or what went wrong) otherwise.
bool ClaimName(const std::string& board, const PlayerKey& key, const std::string& name, std::string& error,
               const StopFlag* stop = nullptr);

// The code this key shows for another to join it (join_code.h), made now:
// numbered by the time in milliseconds, good for kJoinCodeSeconds.
std::string MakeJoinCode(const PlayerKey& key);

// What a join made: the player both keys now are, and the name it shows.
struct Joined {
  std::string player;  // the key the player stands under on the boards
  std::string name;
  std::size_t keys = 0;
};

// Joins `key` to the player of the key whose code `offer` is: signs the
// whole and POSTs it to BOARD/api/v1/join. False with the board's reason (or
// what went wrong) otherwise; `refused` says whether the board answered at all.
bool JoinPlayer(const std::string& board, const PlayerKey& key, const JoinOffer& offer, Joined& joined,
                std::string& error, bool& refused, const StopFlag* stop = nullptr);

// GETs `url` whole (at most `maxBytes`); false with a one-line reason.
bool FetchText(const std::string& url, std::string& text, std::string& error, std::size_t maxBytes = 64 << 20);
