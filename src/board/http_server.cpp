#include "board/http_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <memory>
#include <optional>

#include "board/http_read.h"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, const HttpOptions& options, Api& api, net::thread_pool& pool, int& open)
      : stream_(std::move(socket)), options_(options), api_(api), pool_(pool), open_(open) {
    ++open_;
    beast::error_code ec;
    const auto peer = stream_.socket().remote_endpoint(ec);
    if (!ec) address_ = peer.address().to_string();
  }
  ~Session() { --open_; }

  void ReadRequest() {
    parser_.emplace();
    LimitRequest(*parser_, options_.bodyLimit);
    // One deadline for the whole request, header and body: a slow sender
    // holds a connection no longer than this.
    stream_.expires_after(std::chrono::seconds(options_.readSeconds));
    http::async_read_header(stream_, buffer_, *parser_,
                            beast::bind_front_handler(&Session::OnHeader, shared_from_this()));
  }

 private:
  void OnHeader(beast::error_code ec, std::size_t) {
    if (!GoOn(AfterHeader(*parser_, ec, options_.bodyLimit))) return;
    if (parser_->is_done()) return OnBody({}, 0);
    http::async_read(stream_, buffer_, *parser_, beast::bind_front_handler(&Session::OnBody, shared_from_this()));
  }

  void OnBody(beast::error_code ec, std::size_t) {
    if (!GoOn(AfterBody(ec))) return;
    const auto& message = parser_->get();
    const bool head = message.method() == http::verb::head;
    const bool keepAlive = message.keep_alive();
    Routed routed = api_.Route(ToRequest(*parser_, address_));
    if (!routed.usesStore) return Send(routed.answer(), keepAlive, head);
    // Made on the pool, sent from this thread: the connection is only ever
    // touched by the I/O thread.
    net::post(pool_, [self = shared_from_this(), answer = std::move(routed.answer), keepAlive, head] {
      Response response = answer();
      net::post(self->stream_.get_executor(), [self, response = std::move(response), keepAlive, head] {
        self->Send(response, keepAlive, head);
      });
    });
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
  // until the client closes or the read timeout ends it.
  void Drain() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.expires_after(std::chrono::seconds(options_.readSeconds));
    stream_.async_read_some(net::buffer(scratch_), [self = shared_from_this()](beast::error_code error, std::size_t) {
      if (error) return self->Close();
      self->Drain();
    });
  }

  void Send(const Response& response, bool keepAlive, bool head) {
    auto reply = std::make_shared<http::response<http::string_body>>();
    reply->version(11);
    reply->result(static_cast<unsigned>(response.status));
    reply->set(http::field::server, "corvanet-board");
    if (!response.contentType.empty()) reply->set(http::field::content_type, response.contentType);
    for (const auto& [name, value] : response.headers) reply->set(name, value);
    reply->body() = head ? std::string() : response.body;
    reply->prepare_payload();
    if (head) reply->content_length(response.body.size());
    reply->keep_alive(keepAlive);
    stream_.expires_after(std::chrono::seconds(options_.readSeconds));
    http::async_write(stream_, *reply, [self = shared_from_this(), reply, keepAlive](beast::error_code ec, std::size_t) {
      if (ec) return self->Close();
      if (!keepAlive) return self->Drain();
      self->ReadRequest();
    });
  }

  void Close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.socket().close(ec);
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  const HttpOptions& options_;
  Api& api_;
  net::thread_pool& pool_;
  int& open_;
  std::string address_;
  char scratch_[16384];
};

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(tcp::acceptor acceptor, const HttpOptions& options, Api& api, net::thread_pool& pool)
      : acceptor_(std::move(acceptor)), options_(options), api_(api), pool_(pool) {}

  void Accept() {
    acceptor_.async_accept([self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
      if (!ec) {
        if (self->open_ >= self->options_.maxConnections) {
          socket.close(ec);
        } else {
          std::make_shared<Session>(std::move(socket), self->options_, self->api_, self->pool_, self->open_)
              ->ReadRequest();
        }
      }
      if (self->acceptor_.is_open()) self->Accept();
    });
  }

 private:
  tcp::acceptor acceptor_;
  const HttpOptions& options_;
  Api& api_;
  net::thread_pool& pool_;
  int open_ = 0;
};

}  // namespace

bool Serve(const HttpOptions& options, Api& api, std::string& error) {
  net::io_context io(1);
  beast::error_code ec;
  const auto address = net::ip::make_address(options.host, ec);
  if (ec) {
    error = "--listen: bad address '" + options.host + "'";
    return false;
  }
  tcp::acceptor acceptor(io);
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(options.port));
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    error = "cannot listen on " + options.host + ":" + std::to_string(options.port) + ": " + ec.message();
    return false;
  }
  net::thread_pool pool(static_cast<std::size_t>(options.threads));
  std::make_shared<Listener>(std::move(acceptor), options, api, pool)->Accept();
  net::signal_set stop(io, SIGINT, SIGTERM);
  stop.async_wait([&](beast::error_code, int) { io.stop(); });
  io.run();
  // Answers being made finish; what they post back is never sent.
  pool.join();
  return true;
}
