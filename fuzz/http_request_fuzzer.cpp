// The board's request path on any bytes: the bytes of a connection, read as
// the server reads them (the same parser, limits and checks) in pieces of
// changing size, each request handed to the Api over a real SQLite store in
// memory, request after request while the client keeps the connection; a
// name statement for the fuzzer's own key with an empty signature is signed
// on the way, so that names reach the store and not only the signature check.
//
// Checked, for every request:
//   - what reaches the Api has no chunked body, no body over the limit, and
//     a POST or PUT carries Content-Length;
//   - every answer has a status the board documents, "nosniff", and a JSON
//     body wherever it says JSON;
//   - a refused request stores nothing; a run taken (202) is stored once,
//     shown as queued, and its replay served back byte for byte.
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "board/api.h"
#include "board/http_read.h"
#include "board/http_server.h"
#include "board/store.h"
#include "fuzz_support.h"
#include "replay/signing.h"

namespace {

namespace net = boost::asio;
namespace http = boost::beast::http;

// A connection's incoming bytes from memory, handed out in pieces whose sizes
// cycle through a few, so requests split at every kind of place.
class BytesStream {
 public:
  explicit BytesStream(std::string_view bytes) : bytes_(bytes) {}

  template <class Buffers>
  std::size_t read_some(const Buffers& buffers, boost::system::error_code& error) {
    error = {};
    if (at_ == bytes_.size()) {
      error = net::error::eof;
      return 0;
    }
    constexpr std::size_t kPieces[] = {1, 5, 64, 700, 4096};
    const std::size_t piece = std::min(kPieces[reads_++ % std::size(kPieces)], bytes_.size() - at_);
    const std::size_t copied = net::buffer_copy(buffers, net::buffer(bytes_.data() + at_, piece));
    at_ += copied;
    return copied;
  }

  template <class Buffers>
  std::size_t read_some(const Buffers& buffers) {
    boost::system::error_code error;
    const std::size_t copied = read_some(buffers, error);
    if (error) throw boost::system::system_error(error);
    return copied;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  std::size_t reads_ = 0;
};

bool HasHeader(const Response& response, std::string_view name, std::string_view value) {
  return std::any_of(response.headers.begin(), response.headers.end(),
                     [&](const auto& header) { return header.first == name && header.second == value; });
}

void CheckResponse(const Response& response) {
  constexpr int kStatuses[] = {200, 202, 204, 304, 400, 404, 405, 409, 411, 413, 415, 429, 431, 503};
  fuzz::Check(std::find(std::begin(kStatuses), std::end(kStatuses), response.status) != std::end(kStatuses),
              ("an undocumented status " + std::to_string(response.status)).c_str());
  if (response.contentType == "application/json") {
    fuzz::Check(nlohmann::json::accept(response.body), "a JSON answer that is not JSON");
  }
}

std::int64_t RunsStored(Store& store) {
  const ::Stored<Metrics> read = store.ReadMetrics();
  if (!read.ok()) fuzz::Fail("the store in memory failed: " + read.cause());
  const Metrics& metrics = *read;
  std::int64_t runs = metrics.queued + metrics.verified;
  for (const auto& [reason, count] : metrics.rejectedByReason) runs += count;
  return runs;
}

// The fuzzer's own player key: a name statement for it whose signature is
// left empty is signed here, so that names reach the store's claim (its
// skeletons, its numbers) and not only the signature check.
const PlayerKey& FuzzKey() {
  static const PlayerKey key = [] {
    std::array<std::uint8_t, kKeySeedSize> seed{};
    seed.fill(0x5a);
    PlayerKey made;
    PlayerKeyFromSeed(seed, made);
    return made;
  }();
  return key;
}

void SignForTheFuzzKey(Request& request) {
  if (request.method != "PUT" || request.target != "/api/v1/players/" + HexText(FuzzKey().publicKey) + "/name") return;
  nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
  if (!body.is_object() || !body.contains("signature") || body["signature"] != "" || !body.contains("name") ||
      !body["name"].is_string() || !body.contains("number") || !body["number"].is_number_integer()) {
    return;
  }
  body["signature"] = HexText(Sign(FuzzKey(), NameStatement(FuzzKey().publicKey, body["number"].get<std::int64_t>(),
                                                            body["name"].get<std::string>())));
  request.body = body.dump();
}

// The Api's answer to `request`, checked against what the store holds after.
void Handle(Api& api, Store& store, const Request& request) {
  const std::int64_t before = RunsStored(store);
  const Response response = api.Handle(request);
  CheckResponse(response);
  fuzz::Check(HasHeader(response, "X-Content-Type-Options", "nosniff"), "an answer without nosniff");
  const std::int64_t after = RunsStored(store);
  if (response.status != 202) {
    fuzz::Check(after == before, "a request not taken as a new run changed the runs stored");
    return;
  }
  fuzz::Check(after == before + 1, "a run taken was not stored once");
  const std::string id = nlohmann::json::parse(response.body).value("id", "");
  Request show;
  show.method = "GET";
  show.address = request.address;
  show.target = "/api/v1/runs/" + id;
  const Response shown = api.Handle(show);
  fuzz::Check(shown.status == 200 && nlohmann::json::parse(shown.body).value("status", "") == "queued",
              "a run taken is not shown as queued");
  show.target += "/replay";
  const Response replay = api.Handle(show);
  fuzz::Check(replay.status == 200 && replay.body == request.body, "a run taken is not served back as sent");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const std::unique_ptr<Store> store = OpenSqliteStore(":memory:", 1, error);
  if (!store) fuzz::Fail("cannot open a store in memory: " + error);
  // Limits on rates would only hide the paths behind them from the fuzzer.
  ApiOptions options;
  options.submitsPerMinutePerAddress = 1e9;
  options.submitsPerMinutePerKey = 1e9;
  options.burst = 1e9;
  options.allowOrigins = {"https://corvanet.example"};
  Counters counters;
  Api api(*store, options, counters, nullptr);
  const HttpOptions limits;

  BytesStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
  boost::beast::flat_buffer buffer;
  bool keepAlive = true;
  while (keepAlive) {
    RequestParser parser;
    LimitRequest(parser, limits.bodyLimit);
    boost::system::error_code ec;
    http::read_header(stream, buffer, parser, ec);
    ReadStep step = AfterHeader(parser, ec, limits.bodyLimit);
    if (step.kind == ReadStep::kGoOn && !parser.is_done()) {
      http::read(stream, buffer, parser, ec);
      step = AfterBody(ec);
    }
    if (step.kind == ReadStep::kRefuse) CheckResponse(step.refusal);
    if (step.kind != ReadStep::kGoOn) break;
    // From a trusted proxy, so that what it forwards is read too.
    Request request = ToRequest(parser, "192.0.2.1", "192.0.2.1");
    SignForTheFuzzKey(request);
    fuzz::Check(!parser.chunked(), "a chunked body reached the Api");
    fuzz::Check(parser.get().body().size() <= static_cast<std::size_t>(limits.bodyLimit),
                "a body over the limit reached the Api");
    fuzz::Check(!(request.method == "POST" || request.method == "PUT") || parser.content_length().has_value(),
                "a body without Content-Length reached the Api");
    Handle(api, *store, request);
    keepAlive = parser.get().keep_alive();
  }
  return 0;
}
