/*
 * Wraps a private Xvfb server with helpers that act on it through outside programs. Key, window
 * and size requests run xdotool with DISPLAY set to the server's name, all through the private
 * Xdotool helper, and screenshots run import. The constructor reserves one temporary file that
 * every Screenshot call overwrites as PPM and reads back, and the destructor deletes it.
 * Focus-nowhere and close requests go through testsupport::XConnection instead.
 */
#include "e2e/x_server.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "support/child_process.h"

namespace e2e {

using namespace std::chrono_literals;
using testsupport::ProgramExists;
using testsupport::Run;

std::string MissingTools() {
  std::string missing;
  if (!ProgramExists("Xvfb")) missing += " Xvfb (package xvfb)";
  if (!ProgramExists("xdotool")) missing += " xdotool (package xdotool)";
  // Each entry starts with a space, so with only xdotool absent the result reads "missing: xdotool
  // (package xdotool)".
  if (!ProgramExists(kImport)) missing += std::string(" ") + kImport + " (package imagemagick)";
  return missing.empty() ? missing : "missing:" + missing;
}

XServer::XServer(int width, int height) : server_(width, height) {
  std::string pattern = (std::filesystem::temp_directory_path() / "corvanet-shot-XXXXXX").string();
  // mkstemp fills in the XXXXXX and creates the file, so the name is unique; the descriptor is
  // closed at once because import writes by path. If it fails, shotPath_ stays empty and
  // Screenshot returns an empty Image.
  const int shot = mkstemp(pattern.data());
  if (shot >= 0) {
    close(shot);
    shotPath_ = pattern;
  }
}

XServer::~XServer() {
  if (!shotPath_.empty()) std::remove(shotPath_.c_str());
}

int XServer::Xdotool(const std::vector<std::string>& arguments, std::string* output,
                     std::chrono::milliseconds limit) const {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return Run(argv, {"DISPLAY=" + name()}, limit, output);
}

WindowId XServer::WaitForWindow(const std::string& caption, std::chrono::milliseconds limit) const {
  // xdotool matches the name as a regular expression.
  std::string pattern = "^";
  for (const char c : caption) {
    // Escaping keeps the caption literal: "a.b" becomes "^a\.b$", which "axb" does not match.
    if (std::strchr(".^$*+?()[]{}|\\", c) != nullptr) pattern += '\\';
    pattern += c;
  }
  pattern += "$";
  std::string output;
  if (Xdotool({"search", "--sync", "--onlyvisible", "--name", pattern}, &output, limit) != 0) {
    // A nonzero exit, from a timeout or no match, yields 0, the value that means no window.
    return 0;
  }
  // strtoul stops at the first newline, so when several windows match, the first id listed wins.
  return std::strtoul(output.c_str(), nullptr, 10);
}

bool XServer::KeysDown(const std::vector<std::string>& keys) const {
  std::vector<std::string> arguments{"keydown"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  return Xdotool(arguments) == 0;
}

bool XServer::KeysUp(const std::vector<std::string>& keys) const {
  std::vector<std::string> arguments{"keyup"};
  // Keys are released in reverse order: {"Up", "z"} went down Up then z and comes up z then Up.
  arguments.insert(arguments.end(), keys.rbegin(), keys.rend());
  return Xdotool(arguments) == 0;
}

bool XServer::Tap(const std::string& key) const { return Xdotool({"key", key}) == 0; }

Image XServer::Screenshot() const {
  // The "ppm:" prefix sets import's output format, since the temporary name has no extension.
  if (shotPath_.empty() || !SaveScreenshot("ppm:" + shotPath_)) return {};
  return ReadPpm(shotPath_);
}

bool XServer::SaveScreenshot(const std::string& path) const {
  return Run({kImport, "-display", name(), "-window", "root", "-depth", "8", path},
                 {"DISPLAY=" + name()}, 20s) == 0;
}

bool XServer::Focus(WindowId window) const {
  return Xdotool({"windowfocus", "--sync", std::to_string(window)}) == 0;
}

bool XServer::FocusNowhere() const { return testsupport::XConnection(name()).FocusNowhere(); }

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
  // 6 and 7 are the lengths of "WIDTH=" and "HEIGHT="; atoi stops at the newline after each
  // number.
  width = std::atoi(output.c_str() + w + 6);
  height = std::atoi(output.c_str() + h + 7);
  return true;
}

bool XServer::AskToClose(WindowId window) const {
  return testsupport::XConnection(name()).AskToClose(window);
}

bool XServer::DestroyWindow(WindowId window) const {
  return Xdotool({"windowclose", std::to_string(window)}) == 0;
}

}  // namespace e2e
