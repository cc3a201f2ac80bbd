/*
 * Applies the server's read limits to a Beast request parser in steps, each returning a ReadStep
 * that says to go on, send the prepared refusal, or close. The caller sets limits on a fresh
 * parser, checks after the header, checks after the body only when one is still to come, then
 * turns the finished parser into the Api's Request. Read errors other than the two limits close
 * without any answer. The client address is taken from X-Forwarded-For only when the peer is the
 * trusted proxy.
 */
#include "board/http_read.h"

#include <boost/asio/ip/address.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/http/verb.hpp>

namespace {

namespace http = boost::beast::http;

ReadStep Refuse(int status, const std::string& message) { return {ReadStep::kRefuse, ErrorResponse(status, message)}; }

std::string TooLarge(std::int64_t bodyLimit) {
  return "the body is larger than " + std::to_string(bodyLimit) + " bytes";
}

}  // namespace

void LimitRequest(RequestParser& parser, std::int64_t bodyLimit) {
  parser.header_limit(kRequestHeaderLimit);
  parser.body_limit(static_cast<std::uint64_t>(bodyLimit));
}

ReadStep AfterHeader(const RequestParser& parser, const boost::beast::error_code& error, std::int64_t bodyLimit) {
  // Limit errors are checked before the general error test, so they get 431 or 413 rather than a
  // silent close.
  if (error == http::error::header_limit) return Refuse(431, "the request's header is too large");
  // The parser weighs a stated length against the limit as soon as it reads it.
  if (error == http::error::body_limit) return Refuse(413, TooLarge(bodyLimit));
  if (error) return {ReadStep::kClose, {}};
  const auto& header = parser.get();
  // Any Transfer-Encoding is refused, not only chunked, so a body's length always comes from
  // Content-Length.
  if (parser.chunked() || header.count(http::field::transfer_encoding) != 0) {
    return Refuse(411, "send the body with Content-Length; chunked bodies are refused");
  }
  if (header.count(http::field::content_encoding) != 0) {
    return Refuse(415, "encoded bodies are refused; send the replay as it is");
  }
  // Only POST and PUT must state a length; other methods without one are taken as having no body.
  const bool takesBody = header.method() == http::verb::post || header.method() == http::verb::put;
  if (takesBody && !parser.content_length()) return Refuse(411, "Content-Length is required");
  // A stated length over the limit is refused here too, whatever the parser reported: with a limit
  // of 1000, Content-Length 1001 gets 413 before any body is read.
  if (parser.content_length() && *parser.content_length() > static_cast<std::uint64_t>(bodyLimit)) {
    return Refuse(413, TooLarge(bodyLimit));
  }
  return {};
}

ReadStep AfterBody(const boost::beast::error_code& error) {
  // Raised while the body is read, so the message gives no limit.
  if (error == http::error::body_limit) return Refuse(413, "the body is too large");
  if (error) return {ReadStep::kClose, {}};
  return {};
}

namespace {

// The last address of the X-Forwarded-For headers, as the proxy wrote it;
// empty when there is none or it is not an address.
std::string LastForwarded(const RequestParser::value_type& message) {
  std::string last;
  const auto [first, end] = message.equal_range("X-Forwarded-For");
  for (auto field = first; field != end; ++field) last = std::string(field->value());
  const std::size_t comma = last.rfind(',');
  if (comma != std::string::npos) last.erase(0, comma + 1);
  const std::size_t from = last.find_first_not_of(" \t");
  const std::size_t to = last.find_last_not_of(" \t");
  // A value that is all blanks gives no address.
  if (from == std::string::npos) return {};
  boost::system::error_code ec;
  const auto address = boost::asio::ip::make_address(last.substr(from, to - from + 1), ec);
  // make_address rejects anything that is not an address, and to_string reprints it in its
  // standard form.
  return ec ? std::string() : address.to_string();
}

}  // namespace

Request ToRequest(const RequestParser& parser, const std::string& peer, const std::string& trustedProxy) {
  const auto& message = parser.get();
  Request request;
  request.method = std::string(message.method_string());
  request.target = std::string(message.target());
  // message is a const reference, so the body is copied into the Request.
  request.body = message.body();
  request.address = peer;
  // The peer must equal trustedProxy exactly as a string; otherwise, or when the header gives no
  // valid address, the peer's own address stays.
  if (!trustedProxy.empty() && peer == trustedProxy) {
    const std::string client = LastForwarded(message);
    if (!client.empty()) request.address = client;
  }
  if (auto origin = message.find(http::field::origin); origin != message.end()) {
    request.origin = std::string(origin->value());
  }
  if (auto tag = message.find(http::field::if_none_match); tag != message.end()) {
    request.ifNoneMatch = std::string(tag->value());
  }
  return request;
}
