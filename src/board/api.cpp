/*
 * Turns each HTTP request into a Routed answer. Route checks the operator listener, then CORS
 * preflight, then the game's files, then the kRoutes table. It either wraps a finished response or
 * returns a closure that does the handler's work; Handle runs that closure at once. Submissions,
 * names and joins pass an address limit, then strict shape and signature checks, then a per-key
 * limit, and only then reach the store. Board reads go through the AnswerCache, which BoardChanged
 * clears after a claimed name or a join. Each answer passes through the finishing step that adds
 * CORS and nosniff headers.
 */
#include "board/api.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "board/answer_cache.h"
#include "board/html_pages.h"
#include "board/json_bound.h"
#include "board/names.h"
#include "board/web_files.h"
#include "replay/decimal.h"
#include "replay/join_code.h"
#include "replay/replay_text.h"
#include "replay/signing.h"

namespace {

using Json = nlohmann::ordered_json;

// The line of a format-2 header that states the frames; format 4 has a title line before it.
constexpr int kFramesLine = 7;
// The lines of a format-2 header before its checkpoints.
constexpr std::size_t kSignedHeaderLines = 9;
// The most rows one board page may ask for with limit=. It is also what an HTML board page shows
// when no limit is given.
constexpr std::int64_t kMaxBoardPage = 100;
// The largest number a name statement may carry: what a page's script
// reads exactly (2^53 - 1).
constexpr std::int64_t kMaxNameNumber = (std::int64_t{1} << 53) - 1;

// Wall-clock seconds since the epoch, with fractions. The limiters and the answer cache use it as
// is; stored times and board periods truncate it to whole seconds.
double Now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Compact JSON with non-ASCII text left unescaped. Invalid UTF-8 is replaced rather than thrown
// on, so a bad byte in stored text cannot make a dump throw. Every body ends with a newline.
std::string Dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

Response JsonResponse(int status, const Json& value) {
  Response response;
  response.status = status;
  response.body = Dump(value);
  return response;
}

// A 429 whose Retry-After carries the seconds the limiter reported. `what` says which limit
// refused the request: the address's or the key's.
Response TooMany(int retryAfter, const std::string& what) {
  Response response = ErrorResponse(429, "too many requests " + what + "; try again later");
  response.headers.emplace_back("Retry-After", std::to_string(retryAfter));
  return response;
}

// Takes exactly `size` lowercase hex digits; uppercase is refused, so each id or key has one
// spelling. Example: IsHex("ab12", 4) holds, while IsHex("AB12", 4) and IsHex("ab1", 4) fail.
bool IsHex(const std::string& text, std::size_t size) {
  if (text.size() != size) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// An empty optional becomes JSON null rather than a missing field, so these answers always carry
// each key.
template <typename T>
Json Nullable(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// The store could not answer: said as such, with when to come back.
Response Unavailable(bool html) {
  Response response = ErrorResponse(503, "the board's store is unavailable; try again shortly");
  if (html) {
    response.contentType = "text/html; charset=utf-8";
    // HTML readers get a page instead of the JSON error, and the 503 status is kept.
    response.body = ErrorHtml("Unavailable", "The board cannot reach its store just now; try again shortly.");
  }
  response.headers.emplace_back("Retry-After", "5");
  return response;
}

Response Page(std::string html) {
  Response response;
  response.contentType = "text/html; charset=utf-8";
  response.body = std::move(html);
  return response;
}

// What a board is asked for: start=, period=, after= or around=, limit=;
// each name at most once, nothing else.
struct BoardAsk {
  // kAllStarts unless start= names one of kStarts.
  int start = kAllStarts;
  Period period = Period::kAll;
  std::optional<BoardCursor> after;
  std::optional<std::string> around;
  // JSON reads get 20 rows by default. ShowBoard sets this to kMaxBoardPage for HTML before
  // parsing, so limit= still overrides it.
  std::int64_t limit = 20;
};

// Splits the query on '&' and each pair on its first '='. A pair without '=', an unknown or
// repeated name, or a value that does not parse refuses the whole query. Values are compared as
// sent, with no percent-decoding. An empty query keeps every default. Example: "limit=5&limit=6"
// fails on the second limit.
bool ParseBoardAsk(const std::string& query, BoardAsk& ask) {
  // One flag per name, in kNames' order, so a repeated name can be refused.
  bool seen[5] = {};
  std::size_t at = 0;
  while (at < query.size()) {
    std::size_t end = query.find('&', at);
    if (end == std::string::npos) end = query.size();
    const std::string_view pair(query.data() + at, end - at);
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view name = pair.substr(0, equals);
    const std::string_view value = pair.substr(equals + 1);
    constexpr const char* kNames[] = {"start", "period", "after", "around", "limit"};
    int which = -1;
    for (int i = 0; i < 5; ++i) {
      if (name == kNames[i]) which = i;
    }
    if (which < 0 || seen[which]) return false;
    seen[which] = true;
    bool ok = false;
    switch (which) {
      case 0:
        // Only the exact decimal text of one of kStarts is taken, so a leading zero or a sign
        // fails before ParseDecimal is reached.
        for (int start : kStarts) ok = ok || value == std::to_string(start);
        if (ok) ParseDecimal(value, ask.start);
        break;
      case 1: ok = ParsePeriod(value, ask.period); break;
      // emplace makes `after` present before it is parsed. If parsing fails, the whole ask is
      // refused, so the half-filled cursor is never used.
      case 2: ok = ParseCursor(value, ask.after.emplace()); break;
      case 3: ok = IsHex(std::string(value), 64); if (ok) ask.around = std::string(value); break;
      // ParseDecimal must succeed first; then limit must be 1..kMaxBoardPage. Example: limit=0 and
      // limit=101 are refused.
      case 4: ok = ParseDecimal(value, ask.limit) && ask.limit >= 1 && ask.limit <= kMaxBoardPage; break;
    }
    if (!ok) return false;
    // After a trailing '&', `at` passes the end and the loop stops, so "limit=5&" is taken.
    // "a=1&&b=2" fails on the empty pair, which has no '='.
    at = end + 1;
  }
  // after= and around= both choose which page to show, so a query may carry only one of them.
  return !(ask.after && ask.around);
}

// A board's answer carries a tag of its content: the same board, the same
// tag; a client or cache that holds it is answered 304 with nothing more.
Response Tagged(Response response) {
  // Only 200s get a tag. The tag is DigestText of the body, cut to at most 32 characters, so equal
  // bodies carry equal tags. max-age=2 lets a client reuse the answer for two seconds.
  if (response.status != 200) return response;
  response.headers.emplace_back("ETag", "\"" + DigestText(response.body).substr(0, 32) + "\"");
  response.headers.emplace_back("Cache-Control", "public, max-age=2");
  return response;
}

// The tagged answer, or 304 when the client holds it already.
Response AnswerTo(const Response& tagged, const std::string& ifNoneMatch) {
  // The quoted tag is searched for inside If-None-Match, so a header listing several tags, or a
  // weak W/ form, still matches; "*" matches any tag.
  if (tagged.status != 200 || ifNoneMatch.empty()) return tagged;
  for (const auto& [name, tag] : tagged.headers) {
    if (name == "ETag" && (ifNoneMatch == "*" || ifNoneMatch.find(tag) != std::string::npos)) {
      // Works on a copy, because the tagged answer may be the cached one that other readers share.
      // The 304 keeps every header, ETag included, and drops only the body.
      Response notModified = tagged;
      notModified.status = 304;
      notModified.body.clear();
      return notModified;
    }
  }
  return tagged;
}

// Enough kept answers for every start and period's first pages, HTML and
// JSON, and the deeper pages a crowd is reading at once.
constexpr std::size_t kKeptBoardAnswers = 512;

}  // namespace

Response ErrorResponse(int status, const std::string& message) {
  return JsonResponse(status, Json{{"error", message}});
}

// Both limiters use the burst from the options, with their own per-minute rates. Board answers are
// kept for boardAnswerSeconds, at most kKeptBoardAnswers of them.
Api::Api(Store& store, ApiOptions options, Counters& counters, std::function<void()> queued)
    : store_(store),
      options_(std::move(options)),
      counters_(counters),
      queued_(std::move(queued)),
      byAddress_(options_.submitsPerMinutePerAddress, options_.burst),
      byKey_(options_.submitsPerMinutePerKey, options_.burst),
      boardAnswers_(std::make_unique<AnswerCache>(options_.boardAnswerSeconds, kKeptBoardAnswers)) {}

// Defined here, where AnswerCache is a complete type, so the unique_ptr can delete it.
Api::~Api() = default;

// Clears the kept board answers and raises their generation, so an answer already being made when
// the change lands is not kept either.
void Api::BoardChanged() { boardAnswers_->Changed(); }

namespace {

enum class Action { kHealth, kBoardPage, kSubmit, kRun, kReplay, kBoard, kPlayer, kName, kJoin, kPlayerPage, kRunPage };

// The routes: a path, or a prefix, an id of so many hex digits and a
// suffix; the one method it takes (GET takes HEAD too); whether its answer
// needs the store. A path that matches but with another method is 405; a
// prefix whose id is not one is 404 with the route's word for it. /metrics
// is none of them: it is the operator's address's only route.
constexpr struct {
  const char* method;
  const char* prefix;
  // 0 means the route takes an exact path. Otherwise the text between prefix and suffix must be
  // exactly this many lowercase hex digits: 32 for a run id, 64 for a player key.
  std::size_t idDigits;
  const char* suffix;
  Action action;
  bool usesStore;
  const char* wrongMethod;
  // The 404 text sent when the id between prefix and suffix is malformed.
  const char* noSuchId;
} kRoutes[] = {
    {"GET", "/healthz", 0, "", Action::kHealth, true, "GET only", ""},
    {"GET", "/", 0, "", Action::kBoardPage, true, "GET only", ""},
    {"POST", "/api/v1/runs", 0, "", Action::kSubmit, true, "POST a replay here", ""},
    {"GET", "/api/v1/runs/", 32, "", Action::kRun, true, "GET only", "no such run"},
    {"GET", "/api/v1/runs/", 32, "/replay", Action::kReplay, true, "GET only", "no such run"},
    {"GET", "/api/v1/board", 0, "", Action::kBoard, true, "GET only", ""},
    {"GET", "/api/v1/players/", 64, "", Action::kPlayer, true, "GET only", "no such player key"},
    {"PUT", "/api/v1/players/", 64, "/name", Action::kName, true, "PUT a signed name here", "no such player key"},
    {"POST", "/api/v1/join", 0, "", Action::kJoin, true, "POST a join signed by both keys here", ""},
    {"GET", "/players/", 64, "", Action::kPlayerPage, true, "GET only", "no such player key"},
    {"GET", "/runs/", 32, "", Action::kRunPage, true, "GET only", "no such run"},
};

}  // namespace

// The routed work runs here, on the calling thread.
Response Api::Handle(const Request& request) { return Route(request).answer(); }

// The deferred closures capture copies (path, query, the request itself) rather than references,
// so they do not depend on the caller's request outliving the call.
Routed Api::Route(const Request& request) {
  const std::size_t question = request.target.find('?');
  const std::string path = request.target.substr(0, question);
  // The query is everything after the first '?'. When there is no '?', substr with npos keeps the
  // whole target as the path.
  const std::string query = question == std::string::npos ? "" : request.target.substr(question + 1);
  // HEAD is accepted wherever GET is, and its answer is built the same way.
  const bool get = request.method == "GET" || request.method == "HEAD";

  // Every answer leaves with the headers every answer has.
  const auto finish = [this, path, origin = request.origin](Response response) {
    // CORS applies only to /api/ paths, and only an origin listed exactly in allowOrigins is
    // echoed back. Vary: Origin goes on every /api/ answer that has an Origin, listed or not, so a
    // shared cache keeps answers for different origins apart.
    if (path.starts_with("/api/") && !origin.empty()) {
      for (const std::string& allowed : options_.allowOrigins) {
        if (allowed == origin) {
          response.headers.emplace_back("Access-Control-Allow-Origin", allowed);
          break;
        }
      }
      response.headers.emplace_back("Vary", "Origin");
    }
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    return response;
  };
  const auto now = [&finish](Response response) {
    // Answered once: the bytes move out rather than being copied.
    return Routed{false, [response = finish(std::move(response))]() mutable { return std::move(response); }};
  };

  if (request.operatorListener) {
    // The operator's address answers the operator's questions and no others.
    if (path == "/metrics" && get) return Routed{true, [this, finish] { return finish(ShowMetrics()); }};
    return now(ErrorResponse(404, "only /metrics here"));
  }
  // Preflight for any /api/ path answers 204 with no content type and the three methods the API
  // takes; the browser may cache it for 600 seconds. Because it comes before the route table,
  // OPTIONS on /api/ never gets a 405.
  if (request.method == "OPTIONS" && path.starts_with("/api/")) {
    Response response;
    response.status = 204;
    response.contentType.clear();
    response.headers.emplace_back("Access-Control-Allow-Methods", "GET, POST, PUT");
    response.headers.emplace_back("Access-Control-Allow-Headers", "Content-Type");
    response.headers.emplace_back("Access-Control-Max-Age", "600");
    return now(response);
  }
  // The game's files are served only when webDir is set. "/play" and paths under "/play/" go to
  // ServeWebFile with the query and If-None-Match; "/playground" does not.
  if (!options_.webDir.empty() && (path == "/play" || path.starts_with("/play/")) && get) {
    return Routed{true, [this, path, query, tag = request.ifNoneMatch, finish] {
      return finish(ServeWebFile(options_.webDir, path, query, tag));
    }};
  }
  // The first route whose prefix, suffix and id shape fit decides, top to bottom. "/api/v1/runs"
  // (POST) and "/api/v1/runs/ID" are told apart by the exact-size check. "/api/v1/runs/ID/replay"
  // skips the plain run route by the slash check and matches the "/replay" route.
  for (const auto& route : kRoutes) {
    const std::string_view prefix = route.prefix;
    const std::string_view suffix = route.suffix;
    if (!path.starts_with(prefix) || !path.ends_with(suffix)) continue;
    std::string id;
    if (route.idDigits == 0) {
      // A route without an id takes only its exact path, so "/" does not catch every path.
      if (path.size() != prefix.size()) continue;
    } else {
      // The id must not be empty. "/api/v1/runs/" alone fits no route and ends at the 404 "nothing
      // here".
      if (path.size() <= prefix.size() + suffix.size()) continue;
      id = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
      // Only a route whose suffix is there takes the path: "/runs/ID/replay" is not a run id.
      if (suffix.empty() && id.find('/') != std::string::npos) continue;
      // A path that fits a route's shape but has a malformed id is answered 404 at once, and later
      // routes are not tried. Example: "/runs/ABC" gets "no such run".
      if (!IsHex(id, route.idDigits)) return now(ErrorResponse(404, route.noSuchId));
    }
    // The method is checked after the id, so a wrong method with a bad id is answered 404, not
    // 405.
    const bool methodFits = route.method == std::string_view("GET") ? get : request.method == route.method;
    if (!methodFits) return now(ErrorResponse(405, route.wrongMethod));
    if (route.action == Action::kBoardPage || route.action == Action::kBoard) {
      // A board's answer made a moment ago is sent again from here, the
      // store and the pool untouched; else made on the pool and kept.
      const bool html = route.action == Action::kBoardPage;
      // The key is the raw query as sent, after the answer's kind. So "limit=5&start=0" and
      // "start=0&limit=5" are kept apart, and HTML and JSON never share an entry.
      std::string key = (html ? "html?" : "json?") + query;
      // A kept answer goes out without a deferred closure. The client's If-None-Match can still
      // turn it into a 304.
      if (const auto kept = boardAnswers_->Find(key, Now())) return now(AnswerTo(*kept, request.ifNoneMatch));
      return Routed{true, [this, html, query, key = std::move(key), tag = request.ifNoneMatch, finish] {
                      // Read before the board is made: a change that lands while the answer is
                      // being made raises the generation, and Keep then drops the answer.
                      const std::uint64_t generation = boardAnswers_->Generation();
                      // Kept already tagged, so later readers get the same ETag without the body
                      // being hashed again.
                      auto made = std::make_shared<const Response>(Tagged(ShowBoard(query, html)));
                      // A store that failed is asked again by the next reader.
                      if (made->status == 200) boardAnswers_->Keep(key, made, Now(), generation);
                      return finish(AnswerTo(*made, tag));
                    }};
    }
    // Each remaining route runs its handler in a closure. Only the health route passes true as the
    // third field.
    return Routed{route.usesStore, [this, action = route.action, request, id, query, finish] {
                    switch (action) {
                      case Action::kSubmit: return finish(SubmitRun(request));
                      case Action::kRun: return finish(ShowRun(id, false));
                      case Action::kReplay: return finish(ShowReplay(id));
                      case Action::kPlayer: return finish(ShowPlayer(id, false));
                      case Action::kName: return finish(NamePlayer(request, id));
                      case Action::kJoin: return finish(JoinKeys(request));
                      case Action::kPlayerPage: return finish(ShowPlayer(id, true));
                      case Action::kRunPage: return finish(ShowRun(id, true));
                      case Action::kHealth: return finish(ShowHealth());
                      case Action::kBoardPage:
                      case Action::kBoard: break;  // answered above, kept answers and all
                    }
                    // Not reached for the board actions, which return above. It keeps the lambda
                    // ending in a return after the switch.
                    return finish(ErrorResponse(500, "internal error"));
                  },
                  route.action == Action::kHealth};
  }
  return now(ErrorResponse(404, "nothing here"));
}

// Checks run cheapest first: the address limit, parsing, format, length and line count, then the
// key limit, then the store.
Response Api::SubmitRun(const Request& request) {
  int retryAfter = 0;
  // Taken before parsing, so requests that never parse still count against their address.
  if (!byAddress_.Take(request.address, Now(), retryAfter)) return TooMany(retryAfter, "from this address");
  Replay replay;
  std::string error;
  // The parser's message, with the source named "replay", is sent back as the 400's text.
  if (!ParseReplay(request.body, "replay", replay, error)) return ErrorResponse(400, error);
  if (!IsSignedFormat(replay.header.format)) {
    return ErrorResponse(400, "replay:1: the board takes signed replays (formats 2 and 4) only");
  }
  // Format 4's title line comes before the frames line.
  const bool titled = IsOneGameFormat(replay.header.format);
  // Used only to point an error at the frames line. Example: that line is 8 in format 4 and 7 in
  // format 2.
  const int framesLine = titled ? kFramesLine + 1 : kFramesLine;
  // Both the claimed frames and the script's length are capped, so a huge script cannot pass
  // because the two are compared only afterwards.
  if (replay.header.frames > options_.maxFrames || replay.script.Length() > options_.maxFrames) {
    return ErrorResponse(400, "replay:" + std::to_string(framesLine) + ": the run is longer than " +
                                  std::to_string(options_.maxFrames) + " frames, the most this board re-plays");
  }
  // What the re-play will run is what the header claims: a longer script
  // would cost the verifier frames no checkpoint vouches for.
  if (replay.script.Length() != replay.header.frames) {
    return ErrorResponse(400, "replay:" + std::to_string(framesLine) + ": the keys run " +
                                  std::to_string(replay.script.Length()) + " frames, the header says " +
                                  std::to_string(replay.header.frames));
  }
  // Kept for good, a replay holds its header, its keys and its signature:
  // nothing else, so that no one pads the store with comments or blank lines.
  const auto lines = static_cast<std::size_t>(std::count(request.body.begin(), request.body.end(), '\n'));
  const std::size_t headerLines = kSignedHeaderLines + (titled ? 1 : 0);
  if (lines != headerLines + replay.header.checkpoints.size() + replay.script.runs.size() + 1) {
    return ErrorResponse(400, "replay: lines besides the header, the keys and the signature (comments, blank "
                              "lines) are refused");
  }
  const std::string key = HexText(replay.header.key);
  // The key comes from the parsed header, so this limit can only be taken after parsing.
  if (!byKey_.Take(key, Now(), retryAfter)) return TooMany(retryAfter, "for this key");

  NewRun run;
  // The id is the digest of the exact bytes sent, so the same bytes always get the same id.
  run.id = DigestText(request.body);
  run.playerKey = key;
  run.seed = replay.header.seed;
  // Kept with the run. The kCopy outcome below names an earlier run with the same keys held frame
  // by frame.
  run.inputsHash = InputsDigest(replay.script);
  run.frames = replay.header.frames;
  run.replay = request.body;
  run.submitted = static_cast<std::int64_t>(Now());
  run.address = request.address;
  // A run taken by a store that cannot keep it would be lost after its 202.
  if (!store_.Healthy().ok()) return Unavailable(false);
  // maxQueued and keyQuota are passed to the store, which reports them back as the outcomes
  // kQueueFull and kOverQuota.
  const Stored<SubmitResult> stored = store_.Submit(run, options_.maxQueued, options_.keyQuota);
  if (!stored.ok()) return Unavailable(false);
  const SubmitResult& result = *stored;
  switch (result.outcome) {
    case SubmitOutcome::kQueued:
      counters_.RunTaken();
      // queued_ is optional. It is called once the run is stored and counted.
      if (queued_) queued_();
      return JsonResponse(202, Json{{"id", run.id}, {"status", "queued"}});
    // A run already known answers 200 with its current status rather than a new 202.
    case SubmitOutcome::kKnown: return JsonResponse(200, Json{{"id", run.id}, {"status", result.status}});
    case SubmitOutcome::kCopy:
      return ErrorResponse(409, "a copy: run " + result.copyOf + " has the same keys held frame by frame");
    // Refused for good, not for a while: only this key's rejected runs
    // being purged, or the operator, makes room again.
    case SubmitOutcome::kOverQuota: {
      return JsonResponse(413, Json{{"error", "this key's stored replays would take more than its quota of " +
                                                  std::to_string(options_.keyQuota) + " bytes"},
                                    {"reason", "quota"}});
    }
    case SubmitOutcome::kQueueFull: {
      Response response = ErrorResponse(503, "too many runs wait for verification; try again later");
      response.headers.emplace_back("Retry-After", "30");
      return response;
    }
  }
  // Reached only if the outcome holds a value outside the enum.
  return ErrorResponse(500, "internal error");
}

// A name is taken only when the path's key signed NameStatement(key, number, name). The store
// refuses a number that is not above one already taken for the key (kStale), so an older statement
// sent again cannot undo a later one.
Response Api::NamePlayer(const Request& request, const std::string& key) {
  int retryAfter = 0;
  if (!byAddress_.Take(request.address, Now(), retryAfter)) return TooMany(retryAfter, "from this address");
  const std::string expected = "expected {\"name\": NAME, \"number\": N, \"signature\": 128 hex digits}";
  // Bounded before parsing: the parser would nest as deep as the text asks.
  if (!JsonWithinBounds(request.body)) {
    return ErrorResponse(400, expected + ", flat and under " + std::to_string(kJsonBodyMaxBytes) + " bytes");
  }
  // Parses without exceptions; a body that does not parse comes back as a discarded value.
  const Json body = Json::parse(request.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return ErrorResponse(400, expected);
  if (body.size() == 2 && body.contains("name") && body.contains("signature")) {
    // A statement without a number could be sent again by anyone who saw it.
    return ErrorResponse(400, "names are signed with a number now (" + expected + "); update the game");
  }
  // Exactly three fields, with the right types: no more, no fewer.
  if (body.size() != 3 || !body.contains("name") || !body.contains("number") || !body.contains("signature") ||
      !body["name"].is_string() || !body["number"].is_number_integer() || !body["signature"].is_string()) {
    return ErrorResponse(400, expected);
  }
  const std::string name = body["name"].get<std::string>();
  const std::int64_t number = body["number"].get<std::int64_t>();
  // Example: 0 and 9007199254740992 are refused, and 9007199254740991 is the largest number taken.
  if (number < 1 || number > kMaxNameNumber) {
    return ErrorResponse(400, "the number is 1 to " + std::to_string(kMaxNameNumber));
  }
  std::string error;
  if (!NameIsAcceptable(name, error)) return ErrorResponse(400, error);
  PublicKey publicKey{};
  Signature signature{};
  // The route has already checked that the path's key is 64 hex digits.
  ParseHex(key, publicKey);
  // The signature must parse as hex into a Signature before it is checked over the statement.
  if (!ParseHex(body["signature"].get<std::string>(), signature) ||
      !SignatureHolds(publicKey, NameStatement(publicKey, number, name), signature)) {
    return ErrorResponse(400, "bad signature: the name must be signed by the key it is for");
  }
  // Taken only after the signature holds, so only requests signed by the key count against its
  // limit.
  if (!byKey_.Take(key, Now(), retryAfter)) return TooMany(retryAfter, "for this key");
  // The name's skeletons are stored with it, which lets the store refuse a name that looks like
  // another player's (kTaken).
  const Stored<NameOutcome> claimed = store_.ClaimName({key, name, NameSkeletons(name), number});
  if (!claimed.ok()) return Unavailable(false);
  switch (*claimed) {
    // A new name shows on board pages at once, because the kept answers are cleared.
    case NameOutcome::kClaimed: BoardChanged(); break;
    case NameOutcome::kTaken:
      return ErrorResponse(409, "the name, or one that looks like it, belongs to another player");
    case NameOutcome::kStale:
      return ErrorResponse(409, "a statement numbered as high or higher was taken for this key: sign it again");
  }
  return JsonResponse(200, Json{{"key", key}, {"name", name}, {"number", number}});
}

// Joins two keys into one player. This needs a join code signed by the offering key and a
// statement over that code signed by the joining key. Both signatures are checked before the
// times. The offering key's limit and the store come last.
Response Api::JoinKeys(const Request& request) {
  int retryAfter = 0;
  if (!byAddress_.Take(request.address, Now(), retryAfter)) return TooMany(retryAfter, "from this address");
  const std::string expected =
      "expected {\"code\": the other key's join code, \"key\": 64 hex digits, \"signature\": 128 hex digits}";
  if (!JsonWithinBounds(request.body)) {
    return ErrorResponse(400, expected + ", flat and under " + std::to_string(kJsonBodyMaxBytes) + " bytes");
  }
  const Json body = Json::parse(request.body, nullptr, false);
  if (body.is_discarded() || !body.is_object() || body.size() != 3 || !body.contains("code") ||
      !body.contains("key") || !body.contains("signature") || !body["code"].is_string() || !body["key"].is_string() ||
      !body["signature"].is_string()) {
    return ErrorResponse(400, expected);
  }
  JoinOffer offer;
  if (!ParseJoinCode(body["code"].get<std::string>(), offer)) {
    return ErrorResponse(400, "not a join code: it is cj1_, a key, a number, an end and a signature, joined by _");
  }
  PublicKey joining{};
  Signature signature{};
  if (!ParseHex(body["key"].get<std::string>(), joining) || !ParseHex(body["signature"].get<std::string>(), signature)) {
    return ErrorResponse(400, expected);
  }
  // Both keys must differ.
  if (joining == offer.key) return ErrorResponse(400, "a key cannot join itself");
  if (!SignatureHolds(offer.key, JoinOfferText(offer.key, offer.number, offer.until), offer.signature)) {
    return ErrorResponse(400, "bad signature: the code is not signed by the key it names");
  }
  if (!SignatureHolds(joining, JoinStatementText(offer, joining), signature)) {
    return ErrorResponse(400, "bad signature: the join must be signed by the key that joins");
  }
  const auto now = static_cast<std::int64_t>(Now());
  // Checked against this server's clock in whole seconds. A code whose `until` is this very second
  // is still taken.
  if (offer.until < now) return ErrorResponse(400, "the code has expired: make a new one");
  // Example: with kJoinCodeLongestSeconds set to L, `until` = now + L passes and now + L + 1 is
  // refused.
  if (offer.until > now + kJoinCodeLongestSeconds) {
    return ErrorResponse(400, "the code says it lasts longer than a code may (is its clock right?)");
  }
  const std::string offering = HexText(offer.key);
  const std::string joiningText = HexText(joining);
  // The offering key's limit is the one charged, not the joining key's.
  if (!byKey_.Take(offering, Now(), retryAfter)) return TooMany(retryAfter, "for this key");
  const Stored<JoinOutcome> joined = store_.Join({offering, joiningText, offer.number});
  if (!joined.ok()) return Unavailable(false);
  switch (*joined) {
    case JoinOutcome::kJoined: BoardChanged(); break;  // kept pages would show both keys' rows
    case JoinOutcome::kStale:
      return ErrorResponse(409, "this code, or a later one of that key, was used already: make a new one");
    case JoinOutcome::kSame: return ErrorResponse(409, "the two keys are one player already");
    case JoinOutcome::kTooMany:
      return ErrorResponse(409, "a player holds at most " + std::to_string(kMaxPlayerKeys) + " keys");
  }
  // The joined player as the store now records it, asked with 0 latest runs.
  const Stored<PlayerRecord> player = store_.Player(offering, now, 0);
  if (!player.ok()) return Unavailable(false);
  return JsonResponse(200, Json{{"player", player->player}, {"keys", player->keys},
                                {"name", ShownName(player->name, player->player)}});
}

Response Api::ShowRun(const std::string& id, bool html) {
  const Stored<std::optional<RunRecord>> found = store_.Run(id);
  if (!found.ok()) return Unavailable(html);
  const std::optional<RunRecord>& run = *found;
  if (!run) {
    Response missing = ErrorResponse(404, "no such run");
    if (html) missing = Page(ErrorHtml("No such run", "This board has no run of that id."));
    // Page leaves the status at Response's default, so the 404 is set again after it.
    missing.status = 404;
    return missing;
  }
  // The run's ranks on the boards in force at this second.
  const Stored<std::vector<Standing>> standings = store_.RunStandings(id, static_cast<std::int64_t>(Now()));
  if (!standings.ok()) return Unavailable(html);
  // Only a verified run shows its frames, game frames, start and checkpoints; any other run shows
  // null for them.
  const bool verified = run->status == "verified";
  // The checkpoints a verified run's re-play matched are those its header states.
  std::int64_t checkpoints = 0;
  if (verified) {
    const Stored<std::optional<std::string>> text = store_.Replay(id);
    if (!text.ok()) return Unavailable(html);
    Replay replay;
    std::string error;
    // A stored replay that is missing or no longer parses shows 0 checkpoints instead of failing
    // the answer.
    if (*text && ParseReplay(**text, "replay", replay, error)) {
      checkpoints = static_cast<std::int64_t>(replay.header.checkpoints.size());
    }
  }
  if (html) return Page(RunHtml(*run, *standings, checkpoints));
  Json ranks = Json::array();
  for (const Standing& s : *standings) {
    // The all-starts board is shown with start null.
    ranks.push_back({{"start", s.board.start == kAllStarts ? Json(nullptr) : Json(s.board.start)},
                     {"period", PeriodName(s.board.period)},
                     {"rank", s.row.rank}});
  }
  Json value = {{"id", run->id},
                {"player", run->player},
                {"key", run->playerKey},
                {"name", Nullable(run->name)},
                {"status", run->status},
                {"score", Nullable(run->score)},
                {"frames", verified && run->frames ? Json(*run->frames) : Json(nullptr)},
                {"game_frames", verified ? Nullable(run->gameFrames) : Json(nullptr)},
                {"start", verified ? Nullable(run->start) : Json(nullptr)},
                {"checkpoints", verified ? Json(checkpoints) : Json(nullptr)},
                {"ranks", ranks},
                {"reason", Nullable(run->reason)},
                {"submitted", run->submitted},
                {"verified", Nullable(run->verified)}};
  return JsonResponse(200, value);
}

// Sends the stored bytes exactly as submitted, as plain text, moved out of the Stored value.
Response Api::ShowReplay(const std::string& id) {
  Stored<std::optional<std::string>> text = store_.Replay(id);
  if (!text.ok()) return Unavailable(false);
  if (!*text) return ErrorResponse(404, "no such run");
  Response response;
  response.contentType = "text/plain; charset=utf-8";
  response.body = std::move(**text);
  return response;
}

Response Api::ShowBoard(const std::string& query, bool html) {
  BoardAsk ask;
  // A page a person reads shows a hundred rows unless asked otherwise.
  if (html) ask.limit = kMaxBoardPage;
  if (!ParseBoardAsk(query, ask)) {
    const std::string message = "expected start=0|1000|2000|3000|4000, period=all|month|week|day, after=CURSOR or "
                                "around=PLAYERKEY, and limit=1.." + std::to_string(kMaxBoardPage);
    Response refused = ErrorResponse(400, message);
    if (html) refused = Page(ErrorHtml("Not a board", message));
    // Page leaves the status at Response's default, so the 400 is set again after it.
    refused.status = 400;
    return refused;
  }
  // CurrentBoard turns start and period into the board in force at this second.
  const BoardId board = CurrentBoard(ask.start, ask.period, static_cast<std::int64_t>(Now()));
  const Stored<BoardPage> page =
      ask.around ? store_.Around(board, *ask.around, ask.limit) : store_.Board(board, ask.after, ask.limit);
  if (!page.ok()) return Unavailable(html);
  if (html) {
    Response response = Page(BoardHtml(BoardView{ask.start, ask.period, ask.around, !options_.webDir.empty()}, *page));
    // The page may load nothing and run no script; only inline styles are allowed.
    response.headers.emplace_back("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    return response;
  }
  Json runs = Json::array();
  for (const BoardRow& row : page->rows) {
    runs.push_back({{"rank", row.rank}, {"id", row.id}, {"player", row.playerKey},
                    {"name", ShownName(row.name, row.playerKey)}, {"score", row.score}, {"frames", row.frames},
                    {"start", Nullable(row.start)}});
  }
  // next is the cursor text to send as after=, or null when the store gives no next page.
  return JsonResponse(200, Json{{"runs", runs}, {"next", page->next ? Json(CursorText(*page->next)) : Json(nullptr)}});
}

Response Api::ShowPlayer(const std::string& key, bool html) {
  constexpr std::int64_t kLatestRuns = 20;
  // At most the 20 latest runs, with the player's standings as of now.
  const Stored<PlayerRecord> player = store_.Player(key, static_cast<std::int64_t>(Now()), kLatestRuns);
  if (!player.ok()) return Unavailable(html);
  if (html) {
    Response response = Page(PlayerHtml(key, *player));
    response.headers.emplace_back("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    return response;
  }
  Json boards = Json::array();
  for (const Standing& s : player->standings) {
    boards.push_back({{"start", s.board.start == kAllStarts ? Json(nullptr) : Json(s.board.start)},
                      {"period", PeriodName(s.board.period)}, {"rank", s.row.rank}, {"id", s.row.id},
                      {"score", s.row.score}, {"frames", s.row.frames}});
  }
  Json runs = Json::array();
  for (const RunRecord& run : player->latest) {
    runs.push_back({{"id", run.id}, {"key", run.playerKey}, {"status", run.status}, {"score", Nullable(run.score)},
                    {"start", Nullable(run.start)}, {"reason", Nullable(run.reason)}, {"submitted", run.submitted}});
  }
  return JsonResponse(200, Json{{"key", key}, {"player", player->player}, {"keys", player->keys},
                                {"name", ShownName(player->name, player->player)}, {"boards", boards},
                                {"runs", runs}});
}

// The store is asked, not assumed: a board whose file was deleted or whose
// server went away says so here before a submission finds out.
Response Api::ShowHealth() {
  if (!store_.Healthy().ok()) {
    Response response = Unavailable(false);
    // The 503 and its Retry-After stay; only the body becomes plain text.
    response.contentType = "text/plain; charset=utf-8";
    response.body = "the store cannot take runs\n";
    return response;
  }
  Response response;
  response.contentType = "text/plain; charset=utf-8";
  response.body = "ok\n";
  return response;
}

// Prometheus text exposition. The counters are this process's own; the queue depth is read from
// the store, and a store failure makes the whole answer a 503.
Response Api::ShowMetrics() {
  const CounterValues counted = counters_.Read();
  const Stored<std::int64_t> depth = store_.QueueDepth();
  if (!depth.ok()) return Unavailable(false);
  std::ostringstream text;
  text << "# HELP corvanet_board_queue_depth Runs waiting for verification.\n"
       << "# TYPE corvanet_board_queue_depth gauge\n"
       << "corvanet_board_queue_depth " << *depth << "\n"
       << "# HELP corvanet_board_runs_taken_total Submissions this process stored to be verified.\n"
       << "# TYPE corvanet_board_runs_taken_total counter\n"
       << "corvanet_board_runs_taken_total " << counted.runsTaken << "\n"
       << "# HELP corvanet_board_runs_verified_total Re-plays by this process that confirmed their run.\n"
       << "# TYPE corvanet_board_runs_verified_total counter\n"
       << "corvanet_board_runs_verified_total " << counted.verified << "\n"
       << "# HELP corvanet_board_runs_rejected_total Re-plays by this process that refused their run, by reason.\n"
       << "# TYPE corvanet_board_runs_rejected_total counter\n";
  // The summary's count is every verdict: the verified runs plus each rejection reason's count.
  std::int64_t verdicts = counted.verified;
  for (const auto& [reason, count] : counted.rejectedByReason) {
    text << "corvanet_board_runs_rejected_total{reason=\"" << reason << "\"} " << count << "\n";
    verdicts += count;
  }
  text << "# HELP corvanet_board_verification_seconds Wall time of each verification.\n"
       << "# TYPE corvanet_board_verification_seconds summary\n"
       << "corvanet_board_verification_seconds_sum " << counted.verifySeconds << "\n"
       << "corvanet_board_verification_seconds_count " << verdicts << "\n"
       << "# HELP corvanet_board_connections_refused_total Connections closed at once by a connection limit.\n"
       << "# TYPE corvanet_board_connections_refused_total counter\n"
       << "corvanet_board_connections_refused_total " << counted.connectionsRefused << "\n";
  Response response;
  // The content type of the Prometheus text format.
  response.contentType = "text/plain; version=0.0.4";
  response.body = text.str();
  return response;
}

