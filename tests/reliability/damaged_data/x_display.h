// An X server of a test's own (Xvfb) and a keyboard on it: each damaged-data
// case runs the game on a display no other case shares, so cases can run side
// by side and each game gets every key.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

// Xlib's headers define macros that collide with ordinary names, so only the
// opaque pointer is named here.
struct _XDisplay;

namespace damaged {

class XDisplay {
 public:
  // Starts Xvfb on a display number it picks itself and connects to it.
  XDisplay();
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  bool Ready() const { return display_ != nullptr; }
  // ":N", for the game's DISPLAY.
  const std::string& Name() const { return name_; }

  // Waits up to `limit` for a shown window with this caption and gives it the
  // keyboard; false if none shows.
  bool FocusWindow(const char* caption, std::chrono::milliseconds limit);

  // Presses or releases the key of an X keysym (XK_z, XK_Escape, ...).
  void Key(unsigned long keysym, bool down);

 private:
  pid_t server_ = -1;
  std::string name_;
  _XDisplay* display_ = nullptr;
};

}  // namespace damaged
