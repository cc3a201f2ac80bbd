#include "e2e/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "e2e/tool_run.h"
#include "e2e/x_requests.h"

extern char** environ;

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Xvfb prints its display number on the descriptor once it accepts clients;
// an unlucky start may never get there, so the wait has an end.
std::string ReadDisplayNumber(int fd, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  std::string text;
  while (text.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd watch{fd, POLLIN, 0};
    if (poll(&watch, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[32];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return {};
    text.append(buffer, static_cast<std::size_t>(n));
  }
  text.resize(text.find('\n'));
  return text.empty() ? std::string() : ":" + text;
}

}  // namespace

std::string MissingTools() {
  std::string missing;
  if (!ToolExists("Xvfb")) missing += " Xvfb (package xvfb)";
  if (!ToolExists("xdotool")) missing += " xdotool (package xdotool)";
  if (!ToolExists(kImport)) missing += std::string(" ") + kImport + " (package imagemagick)";
  return missing.empty() ? missing : "missing:" + missing;
}

XServer::XServer(int width, int height) {
  int fds[2];
  if (pipe(fds) != 0) return;
  const std::string fd = std::to_string(fds[1]);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen", "0",
                        screen.c_str(), "-nolisten",  "tcp",      nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (pid_ > 0) name_ = ReadDisplayNumber(fds[0], 30s);
  close(fds[0]);

  std::string pattern = (std::filesystem::temp_directory_path() / "corvanet-shot-XXXXXX").string();
  const int shot = mkstemp(pattern.data());
  if (shot >= 0) {
    close(shot);
    shotPath_ = pattern;
  }
}

XServer::~XServer() {
  Stop();
  if (!shotPath_.empty()) std::remove(shotPath_.c_str());
}

void XServer::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
}

int XServer::Xdotool(const std::vector<std::string>& arguments, std::string* output,
                     std::chrono::milliseconds limit) const {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunTool(argv, {"DISPLAY=" + name_}, limit, output);
}

WindowId XServer::WaitForWindow(const std::string& caption, std::chrono::milliseconds limit) const {
  // xdotool matches the name as a regular expression.
  std::string pattern = "^";
  for (const char c : caption) {
    if (std::strchr(".^$*+?()[]{}|\\", c) != nullptr) pattern += '\\';
    pattern += c;
  }
  pattern += "$";
  std::string output;
  if (Xdotool({"search", "--sync", "--onlyvisible", "--name", pattern}, &output, limit) != 0) {
    return 0;
  }
  return std::strtoul(output.c_str(), nullptr, 10);
}

bool XServer::KeysDown(const std::vector<std::string>& keys) const {
  std::vector<std::string> arguments{"keydown"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  return Xdotool(arguments) == 0;
}

bool XServer::KeysUp(const std::vector<std::string>& keys) const {
  std::vector<std::string> arguments{"keyup"};
  arguments.insert(arguments.end(), keys.rbegin(), keys.rend());
  return Xdotool(arguments) == 0;
}

bool XServer::Tap(const std::string& key) const { return Xdotool({"key", key}) == 0; }

Image XServer::Screenshot() const {
  if (shotPath_.empty() || !SaveScreenshot("ppm:" + shotPath_)) return {};
  return ReadPpm(shotPath_);
}

bool XServer::SaveScreenshot(const std::string& path) const {
  return RunTool({kImport, "-display", name_, "-window", "root", "-depth", "8", path},
                 {"DISPLAY=" + name_}, 20s) == 0;
}

bool XServer::Focus(WindowId window) const {
  return Xdotool({"windowfocus", "--sync", std::to_string(window)}) == 0;
}

bool XServer::FocusNowhere() const { return xrequests::FocusNowhere(name_); }

bool XServer::Resize(WindowId window, int width, int height) const {
  return Xdotool({"windowsize", std::to_string(window), std::to_string(width),
                  std::to_string(height)}) == 0;
}

bool XServer::WindowSize(WindowId window, int& width, int& height) const {
  std::string output;
  if (Xdotool({"getwindowgeometry", "--shell", std::to_string(window)}, &output) != 0) return false;
  const std::size_t w = output.find("WIDTH=");
  const std::size_t h = output.find("HEIGHT=");
  if (w == std::string::npos || h == std::string::npos) return false;
  width = std::atoi(output.c_str() + w + 6);
  height = std::atoi(output.c_str() + h + 7);
  return true;
}

bool XServer::AskToClose(WindowId window) const { return xrequests::AskToClose(name_, window); }

bool XServer::DestroyWindow(WindowId window) const {
  return Xdotool({"windowclose", std::to_string(window)}) == 0;
}

}  // namespace e2e
