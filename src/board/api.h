// The board's HTTP interface, apart from the transport: a request already
// read within the limits goes in, the whole response comes out. Every byte
// of a request is treated as hostile: parsed strictly, bounded, escaped on
// the way out, and nothing is stored for a request that is refused.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/counters.h"
#include "board/rate_limit.h"
#include "board/store.h"

class AnswerCache;

struct ApiOptions {
  std::int64_t maxFrames = 5 * 60 * 60 * 60;  // --max-frames: 5 hours of play
  std::int64_t maxQueued = 1000;              // --max-queue
  std::int64_t keyQuota = 64 << 20;           // --key-quota: bytes of replays one key may have stored
  double submitsPerMinutePerAddress = 30;     // --rate-address
  double submitsPerMinutePerKey = 10;         // --rate-key
  double burst = 10;                          // --burst
  std::vector<std::string> allowOrigins;      // --allow-origin
  std::string webDir;                         // --web: served at /play/
  // How long a board's answer is given again as made, without the store:
  // a verdict shows on its boards at most this much later.
  double boardAnswerSeconds = 0.25;
};

struct Request {
  std::string method;
  std::string target;   // path and query as sent
  std::string body;
  std::string origin;   // the Origin header, if any
  std::string ifNoneMatch;  // the If-None-Match header, if any
  std::string address;  // the client's address (the peer's, or as a trusted proxy says)
  bool operatorListener = false;  // came to --metrics-listen: only /metrics there, and nowhere else
};

struct Response {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Which handler answers a request. One that calls the store is to run on the
// store's threads, never on the thread that does the connections' I/O; one
// `apart` (the health check) on a thread of its own, so that a pool busy
// with slow calls never makes a working store look down.
struct Routed {
  bool usesStore = false;
  std::function<Response()> answer;
  bool apart = false;
};

class Api {
 public:
  // `queued` is called after a run is stored, to wake a verifier;
  // `counters` are the process's, shown by /metrics and added to here.
  Api(Store& store, ApiOptions options, Counters& counters, std::function<void()> queued);
  ~Api();
  // The route for a request; `answer` owns a copy of what it needs of it.
  Routed Route(const Request& request);
  // The whole answer on the caller's thread.
  Response Handle(const Request& request);
  // A verdict or a name this process stored: the boards' kept answers are
  // forgotten, so that the player who made it sees it at once.
  void BoardChanged();

 private:
  struct Path;
  Response SubmitRun(const Request& request);
  Response NamePlayer(const Request& request, const std::string& key);
  Response JoinKeys(const Request& request);
  Response ShowRun(const std::string& id, bool html);
  Response ShowReplay(const std::string& id);
  Response ShowBoard(const std::string& query, bool html);
  Response ShowPlayer(const std::string& key, bool html);
  Response ShowHealth();
  Response ShowMetrics();

  Store& store_;
  ApiOptions options_;
  Counters& counters_;
  std::function<void()> queued_;
  RateLimit byAddress_;
  RateLimit byKey_;
  std::unique_ptr<AnswerCache> boardAnswers_;
};

// A response with {"error": message}.
Response ErrorResponse(int status, const std::string& message);
