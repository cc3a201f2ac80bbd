// An X server of a test's own: Xvfb on a display number it picks itself, so
// tests can run side by side, and the requests the tests make on it through
// Xlib. Xlib's headers define macros that collide with ordinary names, so
// only its opaque display pointer is named here.
#pragma once

#include <chrono>
#include <string>

#include "support/child_process.h"

struct _XDisplay;

namespace testsupport {

using WindowId = unsigned long;

class Xvfb {
 public:
  // Starts Xvfb with one screen of 24-bit colour, 640 x 480 unless told, and
  // waits until it accepts clients (at most half a minute).
  explicit Xvfb(int width = 640, int height = 480);
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // Whether it came up.
  bool Running() const { return !name_.empty(); }
  // ":N", for a client's DISPLAY.
  const std::string& name() const { return name_; }
  // Ends the server; its display number, still named, then leads nowhere.
  void Stop();

 private:
  Child server_;
  std::string name_;
};

// A connection of the test's own to an X server. A window may vanish between
// two requests about it (SDL replaces its first window when it picks a
// renderer, and tests close windows); such a request simply finds nothing,
// instead of Xlib ending the test program.
class XConnection {
 public:
  explicit XConnection(const std::string& display);
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  bool Open() const { return display_ != nullptr; }
  _XDisplay* display() const { return display_; }

  // The shown top-level window whose caption is exactly `caption`, waited
  // for up to `limit`; 0 if none came.
  WindowId FindWindow(const std::string& caption, std::chrono::milliseconds limit) const;
  // Gives the window the keyboard, with the pointer parked inside it: no
  // window manager runs on the test's server to do it.
  bool Focus(WindowId window) const;
  // Takes the keyboard away from every window, as when the player clicks
  // into another program.
  bool FocusNowhere() const;
  // The close button: WM_DELETE_WINDOW, as a window manager sends it.
  bool AskToClose(WindowId window) const;
  // The window torn away by another client.
  bool DestroyWindow(WindowId window) const;

 private:
  _XDisplay* display_ = nullptr;
};

}  // namespace testsupport
