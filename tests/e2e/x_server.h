// An X server of a test's own (Xvfb on a display number it picks itself, so
// tests can run side by side) and what a player does on it, through the same
// tools a person would script: xdotool for keys and windows, ImageMagick's
// import for screenshots.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "e2e/picture.h"
#include "support/xvfb.h"

namespace e2e {

// The full path, so that no other program of that name on PATH stands in.
inline constexpr const char* kImport = "/usr/bin/import";

// Empty when every tool is there; otherwise which are missing and how to get them.
std::string MissingTools();

using testsupport::WindowId;

class XServer {
 public:
  // Starts Xvfb with one screen of 24-bit colour, 640 x 480 unless told.
  explicit XServer(int width = 640, int height = 480);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool Running() const { return server_.Running(); }
  // ":N".
  const std::string& name() const { return server_.name(); }
  // Ends the server; its display number then leads nowhere.
  void Stop() { server_.Stop(); }

  // The shown window whose caption is exactly `caption`, waited for up to
  // `limit` (xdotool search --sync); 0 if none came.
  WindowId WaitForWindow(const std::string& caption, std::chrono::milliseconds limit) const;

  // xdotool keydown / keyup with key names such as "z", "Up", "Escape".
  bool KeysDown(const std::vector<std::string>& keys) const;
  bool KeysUp(const std::vector<std::string>& keys) const;
  // xdotool key: down and straight up again, as a script taps a key.
  bool Tap(const std::string& key) const;

  // The whole screen as it is now; empty if import failed.
  Image Screenshot() const;
  // The whole screen saved to `path` in the format its extension names.
  bool SaveScreenshot(const std::string& path) const;

  bool Focus(WindowId window) const;
  // Gives the keyboard focus to no window at all, as when the player clicks
  // into another program.
  bool FocusNowhere() const;
  bool Resize(WindowId window, int width, int height) const;
  // The window's size now; false if it could not be asked.
  bool WindowSize(WindowId window, int& width, int& height) const;
  // The close button: WM_DELETE_WINDOW, as a window manager sends it.
  bool AskToClose(WindowId window) const;
  // xdotool windowclose: the window is destroyed from outside.
  bool DestroyWindow(WindowId window) const;

 private:
  int Xdotool(const std::vector<std::string>& arguments, std::string* output = nullptr,
              std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

  testsupport::Xvfb server_;
  std::string shotPath_;
};

}  // namespace e2e
