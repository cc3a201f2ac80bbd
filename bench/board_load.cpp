// Load on a running corvanet-board over real HTTP on 127.0.0.1 (nowhere
// else): submissions from several keep-alive connections at once, and the
// page `/` read from others while they go on. Bounded by a count and a time;
// reports what came back, the rates and the latencies. It measures, it does
// not judge: nothing here passes or fails.
//
//   corvanet_board_load --port P [--replay FILE --count N | --replays DIR]
//                       [--submitters C] [--readers R] [--seconds S] [--salt K]
//   corvanet_board_load --port P --wait-drained [--seconds S]
//
// --replay FILE --count N: N distinct runs made from one signed replay, each
// under a key of its own and with its last run of keys longer by
// salt * N + i + 1 frames (so that none is a copy of another, whatever the
// salt of an earlier load on the same board); signed before the clock starts. They
// are accepted (202) but their headers no longer match their keys: they are
// for the taking side, on a board that does not verify (--verifiers 0).
// --replays DIR: the files in DIR as they are (real runs, verifiable).
// --readers R: connections reading `/` while the submissions go on (or for
// --seconds when there are none).
// --wait-drained: polls /metrics until the queue is empty, prints the wait
// (--port is then the board's --metrics-listen port).
#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "replay/replay_text.h"
#include "replay/signing.h"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

struct Options {
  int port = 0;
  std::string replay;
  std::string replays;
  long count = 0;
  int submitters = 4;
  int readers = 0;
  double seconds = 60;
  unsigned salt = 0;
  bool waitDrained = false;
};

struct Tally {
  std::vector<double> latencies;  // seconds
  std::vector<long> byStatus = std::vector<long>(600, 0);
  long failed = 0;                // no answer: the connection broke
  std::size_t bytes = 0;          // of the last body
};

// One keep-alive connection to the board, opened again after a refusal closes it.
class Connection {
 public:
  explicit Connection(int port) : port_(port) {}
  // The status, or 0 when no answer came.
  int Exchange(http::verb verb, const std::string& target, const std::string& body, std::size_t& bytes) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      beast::error_code ec;
      if (!stream_) {
        stream_.emplace(io_);
        stream_->connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)), ec);
        if (ec) {
          stream_.reset();
          continue;
        }
      }
      http::request<http::string_body> request(verb, target, 11);
      request.set(http::field::host, "127.0.0.1");
      request.keep_alive(true);
      if (verb == http::verb::post) {
        request.body() = body;
        request.prepare_payload();
      }
      http::write(*stream_, request, ec);
      beast::flat_buffer buffer;
      http::response_parser<http::string_body> parser;
      parser.body_limit(64 << 20);
      if (!ec) http::read(*stream_, buffer, parser, ec);
      if (ec) {
        stream_.reset();
        continue;
      }
      const auto& response = parser.get();
      bytes = response.body().size();
      if (!response.keep_alive()) stream_.reset();
      return static_cast<int>(response.result_int());
    }
    return 0;
  }

 private:
  int port_;
  net::io_context io_;
  std::optional<beast::tcp_stream> stream_;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// N distinct signed runs from one: key (i, salt)'s, the last run of keys longer.
std::vector<std::string> Variants(const std::string& text, long count, unsigned salt) {
  Replay base;
  std::string error;
  if (!ParseReplay(text, "replay", base, error)) {
    std::fprintf(stderr, "corvanet_board_load: %s\n", error.c_str());
    return {};
  }
  std::vector<std::string> runs;
  runs.reserve(static_cast<std::size_t>(count));
  for (long i = 0; i < count; ++i) {
    std::array<std::uint8_t, kKeySeedSize> seed{};
    for (std::size_t b = 0; b < 8; ++b) seed[b] = static_cast<std::uint8_t>(static_cast<unsigned long>(i) >> (8 * b));
    for (std::size_t b = 0; b < 4; ++b) seed[8 + b] = static_cast<std::uint8_t>(salt >> (8 * b));
    seed[31] = 0xb0;
    PlayerKey key;
    PlayerKeyFromSeed(seed, key);
    Replay run = base;
    run.header.key = key.publicKey;
    run.header.seed = DerivedSeed(key.publicKey, run.header.nonce);
    run.script.runs.back().count += static_cast<long>(salt) * count + i + 1;
    runs.push_back(SignedReplayText(run.header, run.script, key));
  }
  return runs;
}

std::vector<std::string> Files(const std::string& folder) {
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> runs;
  for (const auto& path : paths) runs.push_back(ReadFile(path));
  return runs;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(p / 100.0 * static_cast<double>(values.size())));
  return values[at];
}

void Report(const char* what, const Tally& tally, double seconds, int good) {
  std::printf("%s: %zu answers in %.2f s", what, tally.latencies.size(), seconds);
  for (std::size_t status = 0; status < tally.byStatus.size(); ++status) {
    if (tally.byStatus[status] > 0) std::printf(", %ld x %zu", tally.byStatus[status], status);
  }
  if (tally.failed > 0) std::printf(", %ld without an answer", tally.failed);
  std::printf("\n  %d per second: %.1f; latency ms p50 %.2f, p90 %.2f, p99 %.2f, max %.2f", good,
              static_cast<double>(tally.byStatus[static_cast<std::size_t>(good)]) / seconds,
              1000 * Percentile(tally.latencies, 50), 1000 * Percentile(tally.latencies, 90),
              1000 * Percentile(tally.latencies, 99), 1000 * Percentile(tally.latencies, 100));
  if (tally.bytes > 0) std::printf("; body %zu bytes", tally.bytes);
  std::printf("\n");
}

void Merge(Tally& into, const Tally& from) {
  into.latencies.insert(into.latencies.end(), from.latencies.begin(), from.latencies.end());
  for (std::size_t s = 0; s < into.byStatus.size(); ++s) into.byStatus[s] += from.byStatus[s];
  into.failed += from.failed;
  into.bytes = std::max(into.bytes, from.bytes);
}

int WaitDrained(const Options& options) {
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration<double>(options.seconds);
  while (Clock::now() < end) {
    beast::error_code ec;
    net::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(options.port)), ec);
    http::request<http::string_body> request(http::verb::get, "/metrics", 11);
    request.set(http::field::host, "127.0.0.1");
    if (!ec) http::write(stream, request, ec);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    if (!ec) http::read(stream, buffer, response, ec);
    if (!ec && response.body().find("\ncorvanet_board_queue_depth 0\n") != std::string::npos) {
      std::printf("queue drained after %.2f s\n", std::chrono::duration<double>(Clock::now() - start).count());
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::printf("queue not drained after %.0f s\n", options.seconds);
  return 1;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--wait-drained") {
      options.waitDrained = true;
      continue;
    }
    if (i + 1 == argc) return false;
    const std::string value = argv[++i];
    if (flag == "--port") options.port = std::stoi(value);
    else if (flag == "--replay") options.replay = value;
    else if (flag == "--replays") options.replays = value;
    else if (flag == "--count") options.count = std::stol(value);
    else if (flag == "--submitters") options.submitters = std::max(1, std::stoi(value));
    else if (flag == "--readers") options.readers = std::max(0, std::stoi(value));
    else if (flag == "--seconds") options.seconds = std::stod(value);
    else if (flag == "--salt") options.salt = static_cast<unsigned>(std::stoul(value));
    else return false;
  }
  return options.port > 0 && options.seconds > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fputs("usage: corvanet_board_load --port P [--replay FILE --count N | --replays DIR]\n"
               "       [--submitters C] [--readers R] [--seconds S] [--salt K]\n"
               "       corvanet_board_load --port P --wait-drained [--seconds S]\n",
               stderr);
    return 2;
  }
  if (options.waitDrained) return WaitDrained(options);

  const auto making = Clock::now();
  const std::vector<std::string> runs = !options.replays.empty() ? Files(options.replays)
                                        : !options.replay.empty()  ? Variants(ReadFile(options.replay), options.count, options.salt)
                                                                   : std::vector<std::string>();
  if (!runs.empty()) {
    std::size_t bytes = 0;
    for (const std::string& run : runs) bytes += run.size();
    std::printf("%zu runs ready (%.0f bytes each on average) in %.2f s\n", runs.size(),
                static_cast<double>(bytes) / static_cast<double>(runs.size()),
                std::chrono::duration<double>(Clock::now() - making).count());
  }

  const auto start = Clock::now();
  const auto end = start + std::chrono::duration<double>(options.seconds);
  std::atomic<std::size_t> next{0};
  std::atomic<int> submitting{runs.empty() ? 0 : options.submitters};
  std::mutex mutex;
  Tally submits, pages;
  std::vector<std::thread> threads;
  if (!runs.empty()) {
    for (int s = 0; s < options.submitters; ++s) {
      threads.emplace_back([&] {
        Connection connection(options.port);
        Tally tally;
        for (std::size_t i; (i = next++) < runs.size() && Clock::now() < end;) {
          const auto sent = Clock::now();
          std::size_t bytes = 0;
          const int status = connection.Exchange(http::verb::post, "/api/v1/runs", runs[i], bytes);
          tally.latencies.push_back(std::chrono::duration<double>(Clock::now() - sent).count());
          if (status == 0) ++tally.failed;
          else ++tally.byStatus[static_cast<std::size_t>(status)];
        }
        std::lock_guard lock(mutex);
        Merge(submits, tally);
        --submitting;
      });
    }
  }
  std::atomic<bool> anySubmitters{!runs.empty()};
  for (int r = 0; r < options.readers; ++r) {
    threads.emplace_back([&] {
      Connection connection(options.port);
      Tally tally;
      while (Clock::now() < end && (!anySubmitters || submitting > 0)) {
        const auto sent = Clock::now();
        std::size_t bytes = 0;
        const int status = connection.Exchange(http::verb::get, "/", "", bytes);
        tally.latencies.push_back(std::chrono::duration<double>(Clock::now() - sent).count());
        tally.bytes = bytes;
        if (status == 0) ++tally.failed;
        else ++tally.byStatus[static_cast<std::size_t>(status)];
      }
      std::lock_guard lock(mutex);
      Merge(pages, tally);
    });
  }
  for (std::thread& thread : threads) thread.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!runs.empty()) Report("submissions", submits, seconds, 202);
  if (options.readers > 0) Report("page /", pages, seconds, 200);
  return 0;
}
