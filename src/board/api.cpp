#include "board/api.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "board/json_bound.h"
#include "board/names.h"
#include "replay/decimal.h"
#include "replay/replay_text.h"
#include "replay/signing.h"

namespace {

using Json = nlohmann::ordered_json;

// The line of a format-2 header that states the frames.
constexpr int kFramesLine = 7;
// The lines of a format-2 header before its checkpoints.
constexpr std::size_t kSignedHeaderLines = 9;
constexpr std::int64_t kMaxBoardPage = 100;
// The largest number a name statement may carry: what a page's script
// reads exactly (2^53 - 1).
constexpr std::int64_t kMaxNameNumber = (std::int64_t{1} << 53) - 1;
// Whatever a file under --web weighs, the page is read whole.
constexpr std::streamsize kMaxWebFile = 64 << 20;

double Now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string Dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

Response JsonResponse(int status, const Json& value) {
  Response response;
  response.status = status;
  response.body = Dump(value);
  return response;
}

Response TooMany(int retryAfter, const std::string& what) {
  Response response = ErrorResponse(429, "too many requests " + what + "; try again later");
  response.headers.emplace_back("Retry-After", std::to_string(retryAfter));
  return response;
}

bool IsHex(const std::string& text, std::size_t size) {
  if (text.size() != size) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string HtmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Frames as play time, m:ss.
std::string PlayTime(std::int64_t frames) {
  const std::int64_t seconds = frames / 60;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  return text;
}

std::string ShownName(const std::optional<std::string>& name, const std::string& key) {
  return name ? *name : "player " + key.substr(0, 8);
}

Json Nullable(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

// "offset=3&limit=20": only these two names, each once, plain decimals.
bool ParseBoardQuery(const std::string& query, std::int64_t& offset, std::int64_t& limit) {
  bool seenOffset = false, seenLimit = false;
  std::size_t at = 0;
  while (at < query.size()) {
    std::size_t end = query.find('&', at);
    if (end == std::string::npos) end = query.size();
    const std::string_view pair(query.data() + at, end - at);
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view name = pair.substr(0, equals);
    const std::string_view value = pair.substr(equals + 1);
    if (name == "offset" && !seenOffset) {
      seenOffset = true;
      if (!ParseDecimal(value, offset)) return false;
    } else if (name == "limit" && !seenLimit) {
      seenLimit = true;
      if (!ParseDecimal(value, limit) || limit < 1 || limit > kMaxBoardPage) return false;
    } else {
      return false;
    }
    at = end + 1;
  }
  return true;
}

const char* ContentType(const std::string& path) {
  constexpr struct {
    const char* ending;
    const char* type;
  } kTypes[] = {{".html", "text/html; charset=utf-8"}, {".js", "text/javascript"}, {".mjs", "text/javascript"},
                {".wasm", "application/wasm"},           {".css", "text/css"},       {".json", "application/json"},
                {".png", "image/png"},                   {".svg", "image/svg+xml"},  {".data", "application/octet-stream"}};
  for (const auto& t : kTypes) {
    if (path.ends_with(t.ending)) return t.type;
  }
  return "application/octet-stream";
}

}  // namespace

Response ErrorResponse(int status, const std::string& message) {
  return JsonResponse(status, Json{{"error", message}});
}

Api::Api(Store& store, ApiOptions options, Counters& counters, std::function<void()> queued)
    : store_(store),
      options_(std::move(options)),
      counters_(counters),
      queued_(std::move(queued)),
      byAddress_(options_.submitsPerMinutePerAddress, options_.burst),
      byKey_(options_.submitsPerMinutePerKey, options_.burst) {}

Response Api::Handle(const Request& request) {
  const std::size_t question = request.target.find('?');
  const std::string path = request.target.substr(0, question);
  const std::string query = question == std::string::npos ? "" : request.target.substr(question + 1);
  const bool get = request.method == "GET" || request.method == "HEAD";

  Response response;
  constexpr std::string_view kRuns = "/api/v1/runs/";
  constexpr std::string_view kPlayers = "/api/v1/players/";
  if (request.operatorListener) {
    // The operator's address answers the operator's questions and no others.
    return path == "/metrics" && get ? ShowMetrics() : ErrorResponse(404, "only /metrics here");
  }
  if (request.method == "OPTIONS" && path.starts_with("/api/")) {
    response.status = 204;
    response.contentType.clear();
    response.headers.emplace_back("Access-Control-Allow-Methods", "GET, POST, PUT");
    response.headers.emplace_back("Access-Control-Allow-Headers", "Content-Type");
    response.headers.emplace_back("Access-Control-Max-Age", "600");
  } else if (path == "/healthz" && get) {
    response.contentType = "text/plain; charset=utf-8";
    if (store_.Healthy()) {
      response.body = "ok\n";
    } else {
      response.status = 503;
      response.body = "the store cannot take runs\n";
      response.headers.emplace_back("Retry-After", "30");
    }
  } else if (path == "/" && get) {
    response = ShowPage();
  } else if (path == "/api/v1/runs") {
    response = request.method == "POST" ? SubmitRun(request) : ErrorResponse(405, "POST a replay here");
  } else if (path.starts_with(kRuns) && get) {
    const std::string rest = path.substr(kRuns.size());
    if (IsHex(rest, 32)) {
      response = ShowRun(rest);
    } else if (rest.size() == 32 + 7 && rest.ends_with("/replay") && IsHex(rest.substr(0, 32), 32)) {
      response = ShowReplay(rest.substr(0, 32));
    } else {
      response = ErrorResponse(404, "no such run");
    }
  } else if (path == "/api/v1/board" && get) {
    response = ShowBoard(query);
  } else if (path.starts_with(kPlayers) && path.ends_with("/name") &&
             path.size() == kPlayers.size() + 64 + 5) {
    const std::string key = path.substr(kPlayers.size(), 64);
    response = !IsHex(key, 64)            ? ErrorResponse(404, "no such player key")
               : request.method == "PUT" ? NamePlayer(request, key)
                                         : ErrorResponse(405, "PUT a signed name here");
  } else if (!options_.webDir.empty() && (path == "/play" || path.starts_with("/play/")) && get) {
    response = ServeFile(path);
  } else {
    response = ErrorResponse(404, "nothing here");
  }

  if (path.starts_with("/api/") && !request.origin.empty()) {
    for (const std::string& origin : options_.allowOrigins) {
      if (origin == request.origin) {
        response.headers.emplace_back("Access-Control-Allow-Origin", origin);
        break;
      }
    }
    response.headers.emplace_back("Vary", "Origin");
  }
  response.headers.emplace_back("X-Content-Type-Options", "nosniff");
  return response;
}

Response Api::SubmitRun(const Request& request) {
  int retryAfter = 0;
  if (!byAddress_.Take(request.address, Now(), retryAfter)) return TooMany(retryAfter, "from this address");
  Replay replay;
  std::string error;
  if (!ParseReplay(request.body, "replay", replay, error)) return ErrorResponse(400, error);
  if (replay.header.format != kSignedReplayFormat) {
    return ErrorResponse(400, "replay:1: the board takes signed replays (format 2) only");
  }
  if (replay.header.frames > options_.maxFrames || replay.script.Length() > options_.maxFrames) {
    return ErrorResponse(400, "replay:" + std::to_string(kFramesLine) + ": the run is longer than " +
                                  std::to_string(options_.maxFrames) + " frames, the most this board re-plays");
  }
  // What the re-play will run is what the header claims: a longer script
  // would cost the verifier frames no checkpoint vouches for.
  if (replay.script.Length() != replay.header.frames) {
    return ErrorResponse(400, "replay:" + std::to_string(kFramesLine) + ": the keys run " +
                                  std::to_string(replay.script.Length()) + " frames, the header says " +
                                  std::to_string(replay.header.frames));
  }
  // Kept for good, a replay holds its header, its keys and its signature:
  // nothing else, so that no one pads the store with comments or blank lines.
  const auto lines = static_cast<std::size_t>(std::count(request.body.begin(), request.body.end(), '\n'));
  if (lines != kSignedHeaderLines + replay.header.checkpoints.size() + replay.script.runs.size() + 1) {
    return ErrorResponse(400, "replay: lines besides the header, the keys and the signature (comments, blank "
                              "lines) are refused");
  }
  const std::string key = HexText(replay.header.key);
  if (!byKey_.Take(key, Now(), retryAfter)) return TooMany(retryAfter, "for this key");

  NewRun run;
  run.id = DigestText(request.body);
  run.playerKey = key;
  run.seed = replay.header.seed;
  // The keys alone, whatever the header or the signature: another player's
  // run signed again under a new key has the same ones.
  std::string keys;
  for (const ScriptRun& r : replay.script.runs) {
    keys += std::to_string(r.count) + ":" + std::to_string(r.input.padBits) + ":" +
            std::to_string(r.input.escapeDown) + std::to_string(r.input.closeWindow) + "\n";
  }
  run.inputsHash = DigestText(keys);
  run.frames = replay.header.frames;
  run.replay = request.body;
  run.submitted = static_cast<std::int64_t>(Now());
  // A run taken by a store that cannot keep it would be lost after its 202.
  if (!store_.Healthy()) {
    Response response = ErrorResponse(503, "the board cannot store runs now; try again later");
    response.headers.emplace_back("Retry-After", "30");
    return response;
  }
  const SubmitResult result = store_.Submit(run, options_.maxQueued);
  switch (result.outcome) {
    case SubmitOutcome::kQueued:
      counters_.RunTaken();
      if (queued_) queued_();
      return JsonResponse(202, Json{{"id", run.id}, {"status", "queued"}});
    case SubmitOutcome::kKnown: return JsonResponse(200, Json{{"id", run.id}, {"status", result.status}});
    case SubmitOutcome::kCopy:
      return ErrorResponse(409, "a copy: run " + result.copyOf + " has the same keys held frame by frame");
    case SubmitOutcome::kQueueFull: {
      Response response = ErrorResponse(503, "too many runs wait for verification; try again later");
      response.headers.emplace_back("Retry-After", "30");
      return response;
    }
  }
  return ErrorResponse(500, "internal error");
}

Response Api::NamePlayer(const Request& request, const std::string& key) {
  int retryAfter = 0;
  if (!byAddress_.Take(request.address, Now(), retryAfter)) return TooMany(retryAfter, "from this address");
  const std::string expected = "expected {\"name\": NAME, \"number\": N, \"signature\": 128 hex digits}";
  // Bounded before parsing: the parser would nest as deep as the text asks.
  if (!JsonWithinBounds(request.body)) {
    return ErrorResponse(400, expected + ", flat and under " + std::to_string(kJsonBodyMaxBytes) + " bytes");
  }
  const Json body = Json::parse(request.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return ErrorResponse(400, expected);
  if (body.size() == 2 && body.contains("name") && body.contains("signature")) {
    // A statement without a number could be sent again by anyone who saw it.
    return ErrorResponse(400, "names are signed with a number now (" + expected + "); update the game");
  }
  if (body.size() != 3 || !body.contains("name") || !body.contains("number") || !body.contains("signature") ||
      !body["name"].is_string() || !body["number"].is_number_integer() || !body["signature"].is_string()) {
    return ErrorResponse(400, expected);
  }
  const std::string name = body["name"].get<std::string>();
  const std::int64_t number = body["number"].get<std::int64_t>();
  if (number < 1 || number > kMaxNameNumber) {
    return ErrorResponse(400, "the number is 1 to " + std::to_string(kMaxNameNumber));
  }
  std::string error;
  if (!NameIsAcceptable(name, error)) return ErrorResponse(400, error);
  PublicKey publicKey{};
  Signature signature{};
  ParseHex(key, publicKey);
  if (!ParseHex(body["signature"].get<std::string>(), signature) ||
      !SignatureHolds(publicKey, NameStatement(publicKey, number, name), signature)) {
    return ErrorResponse(400, "bad signature: the name must be signed by the key it is for");
  }
  if (!byKey_.Take(key, Now(), retryAfter)) return TooMany(retryAfter, "for this key");
  switch (store_.ClaimName({key, name, NameSkeletons(name), number})) {
    case NameOutcome::kClaimed: break;
    case NameOutcome::kTaken:
      return ErrorResponse(409, "the name, or one that looks like it, belongs to another player");
    case NameOutcome::kStale:
      return ErrorResponse(409, "a statement numbered as high or higher was taken for this key: sign it again");
  }
  return JsonResponse(200, Json{{"key", key}, {"name", name}, {"number", number}});
}

Response Api::ShowRun(const std::string& id) {
  const std::optional<RunRecord> run = store_.Run(id);
  if (!run) return ErrorResponse(404, "no such run");
  Json value = {{"id", run->id},
                {"name", Nullable(run->name)},
                {"status", run->status},
                {"score", run->score ? Json(*run->score) : Json(nullptr)},
                {"frames", run->status == "verified" && run->frames ? Json(*run->frames) : Json(nullptr)},
                {"reason", Nullable(run->reason)},
                {"submitted", run->submitted},
                {"verified", run->verified ? Json(*run->verified) : Json(nullptr)}};
  return JsonResponse(200, value);
}

Response Api::ShowReplay(const std::string& id) {
  std::optional<std::string> text = store_.Replay(id);
  if (!text) return ErrorResponse(404, "no such run");
  Response response;
  response.contentType = "text/plain; charset=utf-8";
  response.body = std::move(*text);
  return response;
}

Response Api::ShowBoard(const std::string& query) {
  std::int64_t offset = 0, limit = 20;
  if (!ParseBoardQuery(query, offset, limit)) {
    return ErrorResponse(400, "expected offset=N and limit=1.." + std::to_string(kMaxBoardPage));
  }
  Json runs = Json::array();
  for (const BoardRow& row : store_.Board(offset, limit)) {
    runs.push_back({{"rank", row.rank}, {"id", row.id}, {"name", ShownName(row.name, row.playerKey)},
                    {"score", row.score}, {"frames", row.frames}});
  }
  return JsonResponse(200, Json{{"runs", runs}});
}

Response Api::ShowPage() {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width\"><title>Corvanet scores</title>"
      "<style>body{font-family:sans-serif;max-width:40em;margin:2em auto}td,th{padding:.2em .8em}"
      "td.n{text-align:right}</style></head><body>\n<h1>Corvanet scores</h1>\n"
      "<p>Every score here was re-played by the game itself.</p>\n<table>\n"
      "<tr><th>#</th><th>player</th><th>score</th><th>time</th><th></th></tr>\n";
  for (const BoardRow& row : store_.Board(0, kMaxBoardPage)) {
    html += "<tr><td class=\"n\">" + std::to_string(row.rank) + "</td><td>" +
            HtmlEscaped(ShownName(row.name, row.playerKey)) + "</td><td class=\"n\">" +
            std::to_string(row.score) + "</td><td class=\"n\">" + PlayTime(row.frames) +
            "</td><td><a href=\"/play/?replay=/api/v1/runs/" + row.id + "/replay\">watch</a></td></tr>\n";
  }
  html += "</table>\n</body></html>\n";
  Response response;
  response.contentType = "text/html; charset=utf-8";
  response.body = std::move(html);
  response.headers.emplace_back("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
  return response;
}

Response Api::ShowMetrics() {
  const CounterValues counted = counters_.Read();
  const std::optional<std::int64_t> depth = store_.QueueDepth();
  if (!depth) return ErrorResponse(503, "the store cannot be read");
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
  response.contentType = "text/plain; version=0.0.4";
  response.body = text.str();
  return response;
}

Response Api::ServeFile(const std::string& path) {
  std::string relative = path.size() <= 6 ? "" : path.substr(6);
  if (relative.empty() || relative.ends_with('/')) relative += "index.html";
  // Plain names only: no "..", no hidden files, nothing to decode.
  for (char c : relative) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_' || c == '/';
    if (!plain) return ErrorResponse(404, "nothing here");
  }
  if (relative.starts_with('.') || relative.find("/.") != std::string::npos || relative.find("//") != std::string::npos) {
    return ErrorResponse(404, "nothing here");
  }
  const std::string where = options_.webDir + "/" + relative;
  std::error_code notFile;
  if (!std::filesystem::is_regular_file(where, notFile)) return ErrorResponse(404, "nothing here");
  std::ifstream file(where, std::ios::binary | std::ios::ate);
  if (!file) return ErrorResponse(404, "nothing here");
  // Sized from the file, not the limit: a page's many small files must not
  // each cost a buffer as large as the largest allowed.
  const std::streamsize size = file.tellg();
  if (size < 0) return ErrorResponse(404, "nothing here");
  if (size > kMaxWebFile) return ErrorResponse(500, "file too large");
  std::string bytes(static_cast<std::size_t>(size), '\0');
  file.seekg(0);
  if (!file.read(bytes.data(), size)) return ErrorResponse(404, "nothing here");
  Response response;
  response.contentType = ContentType(relative);
  response.body = std::move(bytes);
  return response;
}
