// The transport: HTTP/1.1 over TCP (Boost.Beast), reading each request
// within hard bounds before the Api sees it: the header's size, a body only
// with Content-Length (no chunked or encoded bodies) and at most the body
// limit; a header within its own short deadline (the next request on a kept
// connection within the idle timeout), its body within the read timeout; at
// most so many connections at once, and far fewer from any one address, so
// that one sender cannot hold the slots everyone else needs. A request's
// answer that needs the store is made on a pool of threads; the one I/O
// thread only reads and writes connections, so a slow query or a database
// gone away never holds up another client.
#pragma once

#include <cstdint>
#include <string>

#include "board/api.h"
#include "board/counters.h"

struct HttpOptions {
  std::string host = "127.0.0.1";  // --listen HOST:PORT
  int port = 8019;
  std::int64_t bodyLimit = 1 << 20;  // --body-limit: 1 MiB
  int readSeconds = 5;               // --read-timeout: a request's body
  int headerSeconds = 3;             // --header-timeout: a request's header
  int idleSeconds = 5;               // --idle-timeout: a kept connection's next request
  int maxConnections = 256;          // --max-connections
  int threads = 2;                   // --threads: answers made at once
  int maxPerAddress = 16;            // --max-connections-per-address (the trusted proxy has none)
  std::string trustedProxy;          // --trusted-proxy: its X-Forwarded-For names the client
  std::string metricsHost = "127.0.0.1";  // --metrics-listen HOST:PORT: /metrics, and only there
  int metricsPort = 8020;                 // 0: /metrics nowhere
};

// Serves until the process is stopped (SIGINT or SIGTERM end it cleanly),
// counting the connections its limits close in `counters`. False with a
// message when an address cannot be listened on.
bool Serve(const HttpOptions& options, Api& api, Counters& counters, std::string& error);
