// Reading one request within the server's bounds, apart from the socket: the
// parser with its limits, the checks on what a header announces, and the
// Request the Api sees. The server reads each connection through these
// steps; anything holding a request's bytes in memory can take the same ones.
#pragma once

#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstdint>
#include <string>

#include "board/api.h"

using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

// A header larger than this is refused with 431.
inline constexpr std::uint32_t kRequestHeaderLimit = 16 * 1024;

// What to do after a step of reading.
struct ReadStep {
  enum Kind { kGoOn, kRefuse, kClose } kind = kGoOn;
  Response refusal;  // kRefuse: the answer to send before closing
};

// Sets the header limit and `bodyLimit` on a fresh parser.
void LimitRequest(RequestParser& parser, std::int64_t bodyLimit);

// After the header was read with `error`: refuses a header over its limit, a
// body announced over `bodyLimit`, chunked or encoded bodies, and a POST or
// PUT without Content-Length; closes on any other read error; else goes on
// to the body (which parser.is_done() says may already be complete).
ReadStep AfterHeader(const RequestParser& parser, const boost::beast::error_code& error,
                     std::int64_t bodyLimit);

// After the body was read with `error`: refuses one over the limit, closes
// on any other read error, else goes on to the Api.
ReadStep AfterBody(const boost::beast::error_code& error);

// The request as the Api takes it, from a parser that is done, sent by
// `peer`. When the peer is `trustedProxy` (non-empty), the client's address
// is the last one of X-Forwarded-For (what the proxy saw; the ones before it
// are the client's own say), if it is an address; else the peer's.
Request ToRequest(const RequestParser& parser, const std::string& peer, const std::string& trustedProxy = {});
