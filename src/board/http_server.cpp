#include "board/http_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "board/http_read.h"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// The slowest reader a large answer waits for: 1 MiB a second (a 20 MB
// replay gets 20 s past the read timeout).
constexpr std::size_t kSlowestReaderBytesPerMillisecond = (1 << 20) / 1000;

// One thread of its own for the health check, which no slow store call may
// hold up, with a short queue: past it the check is answered as failed at
// once rather than waited for.
class Apart {
 public:
  Apart() : thread_([this] { Run(); }) {}
  ~Apart() { Join(); }
  Apart(const Apart&) = delete;
  Apart& operator=(const Apart&) = delete;

  // False, and `job` not run, when too many wait already or it has stopped.
  bool Post(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_ || jobs_.size() >= kMostWaiting) return false;
      jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
  }

  // Runs what waits, then ends the thread.
  void Join() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

 private:
  static constexpr std::size_t kMostWaiting = 64;

  void Run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;  // last: started once the rest is made
};

// Where answers that need the store are made: the pool of --threads, and
// the health check's thread apart.
struct Pools {
  explicit Pools(int threads) : store(static_cast<std::size_t>(threads)) {}
  net::thread_pool store;
  Apart apart;
};

// The connections open, in all and by address: what the limits are checked against.
class Connections {
 public:
  explicit Connections(const HttpOptions& options) : options_(options) {}
  // Counts a new connection from `address` unless a limit is reached.
  bool Open(const std::string& address) {
    if (open_ >= options_.maxConnections) return false;
    int& mine = byAddress_[address];
    // The proxy brings every player: its own limits are the players' ones.
    if (mine >= options_.maxPerAddress && address != options_.trustedProxy) {
      if (mine == 0) byAddress_.erase(address);
      return false;
    }
    ++mine;
    ++open_;
    return true;
  }
  void Close(const std::string& address) {
    --open_;
    const auto at = byAddress_.find(address);
    if (at != byAddress_.end() && --at->second == 0) byAddress_.erase(at);
  }

 private:
  const HttpOptions& options_;
  int open_ = 0;
  std::unordered_map<std::string, int> byAddress_;
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, std::string address, bool operatorListener, const HttpOptions& options, Api& api,
          Pools& pools, Connections& connections)
      : stream_(std::move(socket)), answerDue_(stream_.get_executor()), options_(options), api_(api), pools_(pools),
        connections_(connections), address_(std::move(address)), operatorListener_(operatorListener) {}
  ~Session() { connections_.Close(address_); }

  // `waitSeconds`: how long the header may take to come; the first request
  // has the header deadline, a kept connection's next one the idle deadline.
  void ReadRequest(int waitSeconds) {
    parser_.emplace();
    LimitRequest(*parser_, options_.bodyLimit);
    stream_.expires_after(std::chrono::seconds(waitSeconds));
    http::async_read_header(stream_, buffer_, *parser_,
                            beast::bind_front_handler(&Session::OnHeader, shared_from_this()));
  }

 private:
  void OnHeader(beast::error_code ec, std::size_t) {
    if (!GoOn(AfterHeader(*parser_, ec, options_.bodyLimit))) return;
    if (parser_->is_done()) return OnBody({}, 0);
    // The body within the read timeout: a slow sender holds a connection no longer.
    stream_.expires_after(std::chrono::seconds(options_.readSeconds));
    http::async_read(stream_, buffer_, *parser_, beast::bind_front_handler(&Session::OnBody, shared_from_this()));
  }

  void OnBody(beast::error_code ec, std::size_t) {
    if (!GoOn(AfterBody(ec))) return;
    const auto& message = parser_->get();
    const bool head = message.method() == http::verb::head;
    const bool keepAlive = message.keep_alive();
    Request request = ToRequest(*parser_, address_, options_.trustedProxy);
    request.operatorListener = operatorListener_;
    Routed routed = api_.Route(request);
    if (!routed.usesStore) return Send(routed.answer(), keepAlive, head);
    // Made on the pool, sent from this thread: the connection is only ever
    // touched by the I/O thread. No deadline runs meanwhile: the answer's
    // own starts when it is sent.
    stream_.expires_never();
    auto job = [self = shared_from_this(), answer = std::move(routed.answer), keepAlive, head] {
      Response response = answer();
      net::post(self->stream_.get_executor(), [self, response = std::move(response), keepAlive, head]() mutable {
        self->Send(std::move(response), keepAlive, head);
      });
    };
    if (!routed.apart) {
      net::post(pools_.store, std::move(job));
    } else if (!pools_.apart.Post(std::move(job))) {
      Response busy;
      busy.status = 503;
      busy.contentType = "text/plain; charset=utf-8";
      busy.body = "too many health checks at once\n";
      busy.headers.emplace_back("Retry-After", "1");
      Send(std::move(busy), keepAlive, head);
    }
  }

  // Refuses or closes as the step says; true to go on reading.
  bool GoOn(const ReadStep& step) {
    if (step.kind == ReadStep::kRefuse) Send(step.refusal, false, false);
    if (step.kind == ReadStep::kClose) Close();
    return step.kind == ReadStep::kGoOn;
  }

  // After a refusal the client may still be sending its body: closing with
  // unread bytes would reset the connection and lose the answer on the way.
  // So the sending side is shut first and what arrives is read and dropped,
  // until the client closes or one read timeout ends it: a deadline set once,
  // which no trickle of bytes moves.
  void Drain() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.expires_after(std::chrono::seconds(options_.readSeconds));
    DrainSome();
  }
  void DrainSome() {
    stream_.async_read_some(net::buffer(scratch_), [self = shared_from_this()](beast::error_code error, std::size_t) {
      if (error) return self->Close();
      self->DrainSome();
    });
  }

  // Takes the answer whole: a page's bytes are moved into the message, not copied.
  void Send(Response response, bool keepAlive, bool head) {
    auto reply = std::make_shared<http::response<http::string_body>>();
    reply->version(11);
    reply->result(static_cast<unsigned>(response.status));
    reply->set(http::field::server, "corvanet-board");
    if (!response.contentType.empty()) reply->set(http::field::content_type, response.contentType);
    for (const auto& [name, value] : response.headers) reply->set(name, value);
    const std::size_t bytes = head ? 0 : response.body.size();
    if (!head) reply->body() = std::move(response.body);
    reply->prepare_payload();
    if (head) reply->content_length(response.body.size());
    reply->keep_alive(keepAlive);
    // A large answer gets the time a slow but honest reader needs; past it
    // the connection is reset, so that the client sees a failure and never
    // a clean end that could pass for the whole answer.
    // The stream's own deadline would close the socket gently, letting what
    // the system still buffers reach the client ahead of a clean end.
    stream_.expires_never();
    answerDue_.expires_after(std::chrono::seconds(options_.readSeconds) +
                             std::chrono::milliseconds(bytes / kSlowestReaderBytesPerMillisecond));
    answerDue_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec) self->Reset();
    });
    http::async_write(stream_, *reply, [self = shared_from_this(), reply, keepAlive](beast::error_code ec, std::size_t) {
      self->answerDue_.cancel();
      if (ec) return self->Reset();
      if (!keepAlive) return self->Drain();
      self->ReadRequest(self->options_.idleSeconds);
    });
  }

  // Ends the connection with a reset: what was sent is not a whole answer.
  void Reset() {
    beast::error_code ec;
    stream_.socket().set_option(net::socket_base::linger(true, 0), ec);
    stream_.socket().close(ec);
  }

  void Close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.socket().close(ec);
  }

  beast::tcp_stream stream_;
  net::steady_timer answerDue_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  const HttpOptions& options_;
  Api& api_;
  Pools& pools_;
  Connections& connections_;
  std::string address_;
  bool operatorListener_;
  char scratch_[16384];
};

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(tcp::acceptor acceptor, bool operatorListener, const HttpOptions& options, Api& api,
           Pools& pools, Counters& counters)
      : acceptor_(std::move(acceptor)), operatorListener_(operatorListener), options_(options), api_(api),
        pools_(pools), counters_(counters), connections_(options) {}

  void Accept() {
    acceptor_.async_accept([self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
      if (!ec) {
        const auto peer = socket.remote_endpoint(ec);
        const std::string address = ec ? std::string() : peer.address().to_string();
        // Past a limit the connection is closed at once: holding it to say
        // 503 would spend the very slot the limit keeps free.
        if (ec || !self->connections_.Open(address)) {
          socket.close(ec);
          self->counters_.ConnectionRefused();
        } else {
          std::make_shared<Session>(std::move(socket), address, self->operatorListener_, self->options_, self->api_,
                                    self->pools_, self->connections_)
              ->ReadRequest(self->options_.headerSeconds);
        }
      }
      if (self->acceptor_.is_open()) self->Accept();
    });
  }

 private:
  tcp::acceptor acceptor_;
  bool operatorListener_;
  const HttpOptions& options_;
  Api& api_;
  Pools& pools_;
  Counters& counters_;
  Connections connections_;
};

}  // namespace

namespace {

// An acceptor listening on host:port, or a message saying why not.
std::optional<tcp::acceptor> Listen(net::io_context& io, const std::string& flag, const std::string& host, int port,
                                    std::string& error) {
  beast::error_code ec;
  const auto address = net::ip::make_address(host, ec);
  if (ec) {
    error = flag + ": bad address '" + host + "'";
    return std::nullopt;
  }
  tcp::acceptor acceptor(io);
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    error = "cannot listen on " + host + ":" + std::to_string(port) + " (" + flag + "): " + ec.message();
    return std::nullopt;
  }
  return acceptor;
}

}  // namespace

bool Serve(const HttpOptions& options, Api& api, Counters& counters, std::string& error) {
  net::io_context io(1);
  std::optional<tcp::acceptor> players = Listen(io, "--listen", options.host, options.port, error);
  if (!players) return false;
  std::optional<tcp::acceptor> operators;
  if (options.metricsPort != 0) {
    operators = Listen(io, "--metrics-listen", options.metricsHost, options.metricsPort, error);
    if (!operators) return false;
  }
  Pools pools(options.threads);
  std::make_shared<Listener>(std::move(*players), false, options, api, pools, counters)->Accept();
  if (operators) std::make_shared<Listener>(std::move(*operators), true, options, api, pools, counters)->Accept();
  net::signal_set stop(io, SIGINT, SIGTERM);
  stop.async_wait([&](beast::error_code, int) { io.stop(); });
  io.run();
  // Answers being made finish; what they post back is never sent.
  pools.store.join();
  pools.apart.Join();
  return true;
}
