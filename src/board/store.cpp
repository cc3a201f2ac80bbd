#include "board/store.h"

std::unique_ptr<Store> OpenStore(const std::string& url, std::string& error) {
  if (url.starts_with("sqlite:") && url.size() > 7) return OpenSqliteStore(url.substr(7), error);
  if (url.starts_with("postgresql://") || url.starts_with("postgres://")) return OpenPostgresStore(url, error);
  error = "--db: '" + url + "' is not a store this board has (expected sqlite:PATH or postgresql://...)";
  return nullptr;
}
