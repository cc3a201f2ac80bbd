/*
 * Talks to a score board's /api/v1 HTTP interface through the libcurl function table that LoadCurl
 * returns. Every request goes through Send, which fills an Exchange with the status, a size-capped
 * body and any Retry-After, or with libcurl's error text when no answer came. The public calls
 * then parse that body with nlohmann::json in non-throwing mode and pick fields through Text and
 * Integer. A malformed answer therefore becomes an empty string, nullopt or an error message,
 * never an exception. A StopFlag, when one is given, is polled during each transfer so that it can
 * be abandoned. Name claims, join codes and joins sign statements with the player's key and a
 * millisecond number from StatementNumber.
 */
#include "submit/board_client.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "submit/curl_library.h"

namespace {

using Json = nlohmann::json;

// Long enough for a board on the far side of a slow line, short enough that
// a board that has gone away is known to be away before the player looks.
constexpr long kConnectSeconds = 10;
// CURLOPT_TIMEOUT bounds the whole transfer, connection included. A board that answers but
// trickles its bytes is therefore also cut off after 60 s.
constexpr long kRequestSeconds = 60;

// answered is true whenever libcurl completed the exchange, so a 404 or a 503 counts as answered
// and lives in status. retryAfter is in seconds and stays 0 when the board sent none.
struct Exchange {
  bool answered = false;  // false: no HTTP answer at all (`error` says why)
  long status = 0;
  std::string body;
  int retryAfter = 0;
  std::string error;
};

// Handed to Collect through CURLOPT_WRITEDATA. It must outlive easyPerform, which it does as a
// local of Send.
struct Sink {
  std::string* body;
  std::size_t maxBytes;
};

// libcurl treats a return smaller than the bytes offered as a write error and aborts. An answer
// over maxBytes thus ends unanswered, with libcurl's error text, rather than as a cut-off body.
// With the 1 MiB default, 1,048,000 bytes held plus a 1,000-byte chunk exceeds 1,048,576, and the
// transfer stops.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t bytes = size * count;
  if (sink->body->size() + bytes > sink->maxBytes) return 0;  // fails the transfer
  sink->body->append(data, bytes);
  return bytes;
}

// libcurl calls this only because Send sets CURLOPT_NOPROGRESS to 0, and a nonzero return aborts
// the transfer. With a null flag a request runs until it finishes or times out.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* stop = static_cast<const StopFlag*>(user);
  return stop != nullptr && stop->load() ? 1 : 0;
}

std::string Api(const std::string& board, const std::string& path) {
  std::string base = board;
  while (base.ends_with('/')) base.pop_back();
  return base + path;
}

// The default cap is 1 << 20 = 1,048,576 bytes. Only http and https are allowed, so a board URL
// with any other scheme fails inside easyPerform. CURLOPT_POSTFIELDS keeps a pointer to `body`
// without copying it, so the string must live until easyPerform returns. The header list is freed
// only after that point.
Exchange Send(const char* method, const std::string& url, const std::string* body, const StopFlag* stop,
              std::size_t maxBytes = 1 << 20) {
  Exchange exchange;
  const CurlLibrary* library = LoadCurl();
  if (library == nullptr) {
    exchange.error = "the HTTP library (libcurl) is not installed";
    return exchange;
  }
  CURL* curl = library->easyInit();
  if (curl == nullptr) {
    exchange.error = "the HTTP library could not start";
    return exchange;
  }
  Sink sink{&exchange.body, maxBytes};
  curl_slist* headers = nullptr;
  library->easySetopt(curl, CURLOPT_URL, url.c_str());
  library->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  library->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
  library->easySetopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  library->easySetopt(curl, CURLOPT_TIMEOUT, kRequestSeconds);
  library->easySetopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  library->easySetopt(curl, CURLOPT_WRITEDATA, &sink);
  library->easySetopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
  library->easySetopt(curl, CURLOPT_XFERINFODATA, stop);
  library->easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
  library->easySetopt(curl, CURLOPT_USERAGENT, "corvanet/" CORVANET_VERSION);
  library->easySetopt(curl, CURLOPT_CUSTOMREQUEST, method);
  if (body != nullptr) {
    headers = library->slistAppend(headers, "Content-Type: text/plain; charset=utf-8");
    library->easySetopt(curl, CURLOPT_HTTPHEADER, headers);
    library->easySetopt(curl, CURLOPT_POSTFIELDS, body->data());
    library->easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  }
  const CURLcode result = library->easyPerform(curl);
  if (result == CURLE_OK) {
    exchange.answered = true;
    library->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &exchange.status);
    curl_off_t retry = 0;
    if (library->easyGetinfo(curl, CURLINFO_RETRY_AFTER, &retry) == CURLE_OK && retry > 0) {
      // The delay is clamped to 24 * 60 * 60 = 86,400 s before narrowing to int. A Retry-After of
      // 100,000 becomes 86,400.
      exchange.retryAfter = static_cast<int>(std::min<curl_off_t>(retry, 24 * 60 * 60));
    }
  } else {
    exchange.error = library->easyStrerror(result);
  }
  library->slistFreeAll(headers);
  library->easyCleanup(curl);
  return exchange;
}

// With exceptions off, text that is not valid JSON yields a discarded value. Its is_object() is
// false, so every later field check finds nothing.
Json Parsed(const std::string& body) { return Json::parse(body, nullptr, false); }

// An empty string stands for "absent or not a string". Callers test empty() and cannot tell that
// apart from a real empty value.
std::string Text(const Json& value, const char* name) {
  if (!value.is_object() || !value.contains(name) || !value[name].is_string()) return {};
  return value[name].get<std::string>();
}

// The board's own words for a refusal, else the status.
std::string ErrorOf(const Exchange& exchange) {
  // Falls back to the status when the body is not JSON or has no string "error". A 503 with an
  // HTML page gives "the board answered 503".
  const std::string error = Text(Parsed(exchange.body), "error");
  return error.empty() ? "the board answered " + std::to_string(exchange.status) : error;
}

// True for the board's 200; otherwise `error` says what went wrong.
bool AnsweredOk(const Exchange& exchange, std::string& error) {
  // Only 200 passes here. SubmitRun checks statuses itself because it also takes 202.
  if (!exchange.answered) {
    error = "board unreachable: " + exchange.error;
    return false;
  }
  if (exchange.status != 200) {
    error = ErrorOf(exchange);
    return false;
  }
  return true;
}

}  // namespace

// Loads libcurl's functions ahead of the first request. Send still calls LoadCurl on each request.
void StartBoardClient() { LoadCurl(); }

// Accepted needs 200 or 202 and a non-empty "id". retryAfter is copied for any answered status, so
// a 429 or 503 can carry its delay to the caller. For other failures, outcome keeps SentRun's
// default.
SentRun SubmitRun(const std::string& board, const std::string& text, const StopFlag* stop) {
  SentRun sent;
  const Exchange exchange = Send("POST", Api(board, "/api/v1/runs"), &text, stop);
  if (!exchange.answered) {
    sent.reason = "board unreachable: " + exchange.error;
    return sent;
  }
  sent.retryAfter = exchange.retryAfter;
  const Json answer = Parsed(exchange.body);
  if (exchange.status == 200 || exchange.status == 202) {
    sent.id = Text(answer, "id");
    sent.status = Text(answer, "status");
    if (!sent.id.empty()) {
      sent.outcome = Sent::kAccepted;
      return sent;
    }
    sent.reason = "the board's answer made no sense";
    return sent;
  }
  // 400 the run itself is wrong, 409 it copies another's keys: sending it
  // again would be refused again. Anything else may pass later.
  if (exchange.status == 400 || exchange.status == 409 || exchange.status == 413) {
    sent.outcome = Sent::kRefused;
    sent.reason = ErrorOf(exchange);
    return sent;
  }
  sent.reason = ErrorOf(exchange);
  return sent;
}

// Any failure, including an answer without a string "status", gives nullopt. score is filled only
// when the board sent an integer.
std::optional<RunState> FetchRun(const std::string& board, const std::string& id, const StopFlag* stop) {
  const Exchange exchange = Send("GET", Api(board, "/api/v1/runs/" + id), nullptr, stop);
  if (!exchange.answered || exchange.status != 200) return std::nullopt;
  const Json answer = Parsed(exchange.body);
  RunState state;
  state.status = Text(answer, "status");
  if (state.status.empty()) return std::nullopt;
  if (answer.contains("score") && answer["score"].is_number_integer()) state.score = answer["score"].get<std::int64_t>();
  state.reason = Text(answer, "reason");
  state.name = Text(answer, "name");
  return state;
}

// The whole answer is rejected if any row lacks an integer rank, score or frames. id and name may
// be missing and then come through empty. rows is cleared only after the outer shape has passed.
bool FetchBoard(const std::string& board, int limit, std::vector<BoardRow>& rows, std::string& error,
                const StopFlag* stop) {
  const Exchange exchange = Send("GET", Api(board, "/api/v1/board?limit=" + std::to_string(limit)), nullptr, stop);
  if (!AnsweredOk(exchange, error)) return false;
  const Json answer = Parsed(exchange.body);
  if (!answer.is_object() || !answer.contains("runs") || !answer["runs"].is_array()) {
    error = "the board's answer made no sense";
    return false;
  }
  rows.clear();
  for (const Json& run : answer["runs"]) {
    if (!run.is_object() || !run.contains("rank") || !run["rank"].is_number_integer() || !run.contains("score") ||
        !run["score"].is_number_integer() || !run.contains("frames") || !run["frames"].is_number_integer()) {
      error = "the board's answer made no sense";
      return false;
    }
    rows.push_back({run["rank"].get<std::int64_t>(), Text(run, "id"), Text(run, "name"),
                    run["score"].get<std::int64_t>(), run["frames"].get<std::int64_t>()});
  }
  return true;
}

namespace {

// The result compares equal to an int64 only when present, which is what lets AllTimeOf test
// "start" in a single expression.
std::optional<std::int64_t> Integer(const Json& value, const char* name) {
  if (!value.is_object() || !value.contains(name) || !value[name].is_number_integer()) return std::nullopt;
  return value[name].get<std::int64_t>();
}

// The entry of `places` (a run's "ranks" or a player's "boards") for the
// board of `start`, all time.
const Json* AllTimeOf(const Json& places, std::int64_t start) {
  // The first entry whose "start" matches and whose "period" is "all" wins. A non-array, which
  // includes a missing field, gives nullptr.
  if (!places.is_array()) return nullptr;
  for (const Json& place : places) {
    if (Integer(place, "start") == start && Text(place, "period") == "all") return &place;
  }
  return nullptr;
}

}  // namespace

// nullopt only when the run itself cannot be fetched or is not an object. A run with no start is
// returned with every field empty. When the run holds no all-time place, rank stays empty, and a
// second request fills bestScore and bestRank from the player's own best on that board. If that
// second request fails, the partial place is still returned.
std::optional<RunPlace> PlaceOf(const std::string& board, const std::string& id, const StopFlag* stop) {
  std::string error;
  const Exchange asked = Send("GET", Api(board, "/api/v1/runs/" + id), nullptr, stop);
  if (!AnsweredOk(asked, error)) return std::nullopt;
  const Json run = Parsed(asked.body);
  if (!run.is_object()) return std::nullopt;
  RunPlace place;
  place.start = Integer(run, "start");
  if (!place.start) return place;
  // A run holds a place on a board only as its player's best there.
  if (run.contains("ranks")) {
    if (const Json* mine = AllTimeOf(run["ranks"], *place.start)) {
      place.rank = Integer(*mine, "rank");
      place.bestRank = place.rank;
      place.bestScore = Integer(run, "score");
      return place;
    }
  }
  const std::string player = Text(run, "player");
  if (player.empty()) return place;
  const Exchange players = Send("GET", Api(board, "/api/v1/players/" + player), nullptr, stop);
  if (!AnsweredOk(players, error)) return place;
  const Json record = Parsed(players.body);
  if (record.is_object() && record.contains("boards")) {
    if (const Json* best = AllTimeOf(record["boards"], *place.start)) {
      place.bestScore = Integer(*best, "score");
      place.bestRank = Integer(*best, "rank");
    }
  }
  return place;
}

namespace {

// The time in milliseconds: larger than any statement this key signed
// before, so the board takes it, and refuses the older ones sent again.
std::int64_t StatementNumber() {
  // Wall-clock milliseconds since the epoch, read from system_clock, so it follows any change to
  // the machine's clock.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// The key appears in the path as hex. The signature covers the same number and name that go in the
// body, so the board can check all three together.
bool ClaimName(const std::string& board, const PlayerKey& key, const std::string& name, std::string& error,
               const StopFlag* stop) {
  const std::string keyText = HexText(key.publicKey);
  const std::int64_t number = StatementNumber();
  const Signature signature = Sign(key, NameStatement(key.publicKey, number, name));
  const std::string body = Json{{"name", name}, {"number", number}, {"signature", HexText(signature)}}.dump();
  const Exchange exchange = Send("PUT", Api(board, "/api/v1/players/" + keyText + "/name"), &body, stop);
  return AnsweredOk(exchange, error);
}

// until is in seconds, which is why number is divided by 1,000. A number of 5,999 ms gives 5 +
// kJoinCodeSeconds.
std::string MakeJoinCode(const PlayerKey& key) {
  JoinOffer offer;
  offer.key = key.publicKey;
  offer.number = StatementNumber();
  offer.until = offer.number / 1000 + kJoinCodeSeconds;
  offer.signature = Sign(key, JoinOfferText(offer.key, offer.number, offer.until));
  return JoinCodeText(offer);
}

// refused is set before AnsweredOk runs, so every 4xx answer reports a refusal. It is cleared
// again when a 200 answer turns out to be malformed, so that case reads as a fault rather than a
// refusal.
bool JoinPlayer(const std::string& board, const PlayerKey& key, const JoinOffer& offer, Joined& joined,
                std::string& error, bool& refused, const StopFlag* stop) {
  const Signature signature = Sign(key, JoinStatementText(offer, key.publicKey));
  const std::string body =
      Json{{"code", JoinCodeText(offer)}, {"key", HexText(key.publicKey)}, {"signature", HexText(signature)}}.dump();
  const Exchange exchange = Send("POST", Api(board, "/api/v1/join"), &body, stop);
  refused = exchange.answered && exchange.status >= 400 && exchange.status < 500;
  if (!AnsweredOk(exchange, error)) return false;
  const Json answer = Parsed(exchange.body);
  if (!answer.is_object() || !answer.contains("keys") || !answer["keys"].is_array()) {
    error = "the board's answer made no sense";
    refused = false;
    return false;
  }
  joined = Joined{Text(answer, "player"), Text(answer, "name"), answer["keys"].size()};
  return true;
}

// Fetches any URL, not only the board's. No stop flag is passed, so only the timeouts and the
// caller's maxBytes cap end a slow or oversized answer.
bool FetchText(const std::string& url, std::string& text, std::string& error, std::size_t maxBytes) {
  const Exchange exchange = Send("GET", url, nullptr, nullptr, maxBytes);
  if (!exchange.answered) {
    error = "cannot fetch '" + url + "': " + exchange.error;
    return false;
  }
  if (exchange.status != 200) {
    error = "cannot fetch '" + url + "': " + ErrorOf(exchange);
    return false;
  }
  text = exchange.body;
  return true;
}
