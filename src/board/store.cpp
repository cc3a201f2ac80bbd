/*
 * Chooses a store by the URL's scheme and logs each store failure to stderr.
 */
#include "board/store.h"

#include <cstdio>

std::string StoreFailed(const std::string& cause) {
  std::fprintf(stderr, "corvanet-board: the store failed: %s\n", cause.c_str());
  // The cause comes back unchanged, ready for Stored::Failed.
  return cause;
}

std::unique_ptr<Store> OpenStore(const std::string& url, int connections, std::string& error) {
  // A bare "sqlite:" has no path and falls through to the error; "sqlite:board.db" opens
  // "board.db".
  if (url.starts_with("sqlite:") && url.size() > 7) return OpenSqliteStore(url.substr(7), connections, error);
  if (url.starts_with("postgresql://") || url.starts_with("postgres://")) {
    // PostgreSQL gets the whole URL, scheme included.
    return OpenPostgresStore(url, connections, error);
  }
  error = "--db: '" + url + "' is not a store this board has (expected sqlite:PATH or postgresql://...)";
  return nullptr;
}
