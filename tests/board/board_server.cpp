/*
 * Starts the board's serve command as a child process on free loopback ports, using either its own
 * SQLite file or a scratch PostgreSQL database, and waits until /healthz answers. Each request
 * uses a fresh connection, sends raw HTTP/1.1 with Connection: close, and reads until the server
 * closes. Judged polls a run's record until it is no longer "queued". The destructor stops the
 * child and then drops any scratch database, in that order, so the database is no longer in use
 * when it is dropped.
 */
#include "board/board_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <thread>

namespace boardtest {
namespace {

// A port the system has just handed out, free again once closed.
int FreePort() {
  // Binding to port 0 makes the system choose a port, and getsockname reads which one it chose.
  // Once the socket is closed, another process can take that port before the board does, which is
  // why Start retries.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

Reply Exchange(int port, const std::string& raw) {
  Reply reply;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // With a 30-second receive timeout, a server that never closes makes recv fail instead of
  // hanging, and whatever has been read so far is still parsed.
  timeval timeout{30, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return reply;
  }
  // The server may answer and close before taking all of a refused body.
  for (std::size_t sent = 0; sent < raw.size();) {
    // MSG_NOSIGNAL turns a write to a server that has already closed into an error rather than
    // SIGPIPE, so the loop stops and the refusal can still be read.
    const ssize_t put = send(fd, raw.data() + sent, raw.size() - sent, MSG_NOSIGNAL);
    if (put <= 0) break;
    sent += static_cast<std::size_t>(put);
  }
  std::string answer;
  char buffer[65536];
  for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(got));
  close(fd);
  const std::size_t end = answer.find("\r\n\r\n");
  // The status is the three characters after "HTTP/1.1 ", so "HTTP/1.1 413 Payload Too Large"
  // gives 413. Any other answer leaves status at 0, and the body is kept raw.
  if (answer.starts_with("HTTP/1.1 ") && end != std::string::npos) {
    reply.status = std::stoi(answer.substr(9, 3));
    reply.headers = answer.substr(0, end);
    reply.body = answer.substr(end + 4);
  }
  return reply;
}

}  // namespace

bool RunClient(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // When exec fails, the child exits with 127 and never runs on into the caller's code.
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  // The result is false when fork fails, the wait fails, the child is killed by a signal, or it
  // exits with a nonzero status.
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

// The store a server of this test run uses; for PostgreSQL a database of its own.
std::string StoreUrl(const testsupport::TempDir& folder, std::string& database) {
  const char* store = std::getenv("CORVANET_BOARD_TEST_STORE");
  // If the variable is unset or has any value other than "postgresql", the server uses an SQLite
  // file in its own folder.
  if (store == nullptr || std::string(store) != "postgresql") return "sqlite:" + folder.File("board.db");
  static int made = 0;
  // The process id together with a counter shared by every server in this process keeps names
  // apart, both across concurrent test processes and among servers within one.
  database = "corvanet_board_" + std::to_string(getpid()) + "_" + std::to_string(++made);
  // When createdb fails, the name is cleared so the destructor drops nothing, but the URL naming
  // the database is still returned.
  if (!RunClient({"createdb", database})) database.clear();
  return "postgresql:///" + database;
}

}  // namespace

BoardServer::BoardServer(const std::vector<std::string>& extraArgs) {
  Start(StoreUrl(folder_, database_), extraArgs);
}

// Because database_ is left empty, the destructor leaves the caller's store in place.
BoardServer::BoardServer(const std::string& dbUrl, const std::vector<std::string>& extraArgs) {
  Start(dbUrl, extraArgs);
}

void BoardServer::Start(const std::string& url, const std::vector<std::string>& extraArgs) {
  url_ = url;
  // A port taken between choosing and binding makes the server exit: try another.
  for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) {
    const int port = FreePort();
    metricsPort_ = FreePort();
    std::vector<std::string> args = {CORVANET_BOARD_PATH, "serve", "--db", url,
                                     "--listen", "127.0.0.1:" + std::to_string(port),
                                     "--metrics-listen", "127.0.0.1:" + std::to_string(metricsPort_)};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      execv(argv[0], argv.data());
      _exit(127);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      // Any answer: a board on a store that cannot take runs says 503, and serves.
      const int health = Exchange(port, "GET /healthz HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n").status;
      if (health == 200 || health == 503) {
        port_ = port;
        break;
      }
      int status = 0;
      // If the child has already exited, for example because its port was taken, waiting ends at
      // once instead of running the full 30 seconds.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A child that is still alive but never answered is killed and reaped before the next attempt.
    if (port_ == 0 && pid_ > 0) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }
}

BoardServer::~BoardServer() {
  if (pid_ > 0) {
    // The destructor waits for the child to exit before dropdb runs.
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (!database_.empty()) RunClient({"dropdb", "--if-exists", database_});
}

void BoardServer::Kill() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
}

Reply BoardServer::Raw(const std::string& raw) const { return Exchange(port_, raw); }

Reply BoardServer::Get(const std::string& target) const {
  return Raw("GET " + target + " HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
}

Reply BoardServer::GetMetrics(const std::string& target) const {
  return Exchange(metricsPort_, "GET " + target + " HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
}

Reply BoardServer::Send(const std::string& method, const std::string& target, const std::string& body) const {
  return Raw(method + " " + target + " HTTP/1.1\r\nHost: t\r\nConnection: close\r\nContent-Length: " +
             std::to_string(body.size()) + "\r\n\r\n" + body);
}

Reply BoardServer::Judged(const std::string& id) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  Reply run;
  while (std::chrono::steady_clock::now() < end) {
    run = Get("/api/v1/runs/" + id);
    const nlohmann::json record = nlohmann::json::parse(run.body, nullptr, false);
    // Polling stops on any status other than "queued", including an unparsable body or no answer
    // at all, and returns that reply.
    if (!record.is_object() || record.value("status", "") != "queued") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return run;
}

}  // namespace boardtest
