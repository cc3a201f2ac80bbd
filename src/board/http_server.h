// The transport: HTTP/1.1 over TCP (Boost.Beast), reading each request
// within hard bounds before the Api sees it: the header's size, a body only
// with Content-Length (no chunked or encoded bodies) and at most the body
// limit, the whole request within the read timeout, at most so many
// connections at once. A request's answer that needs the store is made on a
// pool of threads; the one I/O thread only reads and writes connections, so
// a slow query or a database gone away never holds up another client.
#pragma once

#include <cstdint>
#include <string>

#include "board/api.h"

struct HttpOptions {
  std::string host = "127.0.0.1";  // --listen HOST:PORT
  int port = 8019;
  std::int64_t bodyLimit = 1 << 20;  // --body-limit: 1 MiB
  int readSeconds = 5;               // --read-timeout
  int maxConnections = 256;          // --max-connections
  int threads = 2;                   // --threads: answers made at once
};

// Serves until the process is stopped (SIGINT or SIGTERM end it cleanly).
// False with a message when the address cannot be listened on.
bool Serve(const HttpOptions& options, Api& api, std::string& error);
