// A corvanet-board server of the test's own: a scratch database, a free port
// on 127.0.0.1, stopped with the fixture; and a plain HTTP client that sends
// exactly the bytes it is given. The database is an SQLite file, or, when
// CORVANET_BOARD_TEST_STORE=postgresql, a fresh database made with createdb
// on the PostgreSQL server the PG* variables name (as pg_virtualenv sets).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace boardtest {

struct Reply {
  int status = 0;  // 0: no answer
  std::string headers;
  std::string body;
};

class BoardServer {
 public:
  explicit BoardServer(const std::vector<std::string>& extraArgs = {});
  // A server on the store at `dbUrl`, which the caller keeps.
  BoardServer(const std::string& dbUrl, const std::vector<std::string>& extraArgs);
  ~BoardServer();
  BoardServer(const BoardServer&) = delete;
  BoardServer& operator=(const BoardServer&) = delete;

  bool Running() const { return port_ != 0; }
  // Ends the server at once with SIGKILL, as a crash or a power cut would.
  void Kill();
  // "http://127.0.0.1:PORT", for clients of its own.
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int Port() const { return port_; }
  // The --db the server was started with, for the board's other commands.
  const std::string& Database() const { return url_; }
  pid_t Pid() const { return pid_; }
  // Sends `raw` as it is and reads the answer until the server closes.
  Reply Raw(const std::string& raw) const;
  Reply Get(const std::string& target) const;
  // GET `target` from the server's own --metrics-listen address.
  Reply GetMetrics(const std::string& target = "/metrics") const;
  Reply Send(const std::string& method, const std::string& target, const std::string& body) const;
  // Run `id`'s record (GET /api/v1/runs/ID) once the verifiers have judged
  // it, or as it stands after two minutes of waiting.
  Reply Judged(const std::string& id) const;

 private:
  void Start(const std::string& url, const std::vector<std::string>& extraArgs);

  testsupport::TempDir folder_;
  std::string url_;
  std::string database_;  // PostgreSQL: the scratch database, dropped with the server
  pid_t pid_ = -1;
  int port_ = 0;
  int metricsPort_ = 0;
};

// Runs a program found on PATH (a PostgreSQL client) to its end; true when it succeeded.
bool RunClient(std::vector<std::string> args);

}  // namespace boardtest
