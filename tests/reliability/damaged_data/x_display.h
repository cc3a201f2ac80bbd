// An X server of a test's own (Xvfb) and a keyboard on it: each damaged-data
// case runs the game on a display no other case shares, so cases can run side
// by side and each game gets every key.
#pragma once

#include <chrono>
#include <string>

#include "support/xvfb.h"

namespace damaged {

class XDisplay {
 public:
  // Starts Xvfb on a display number it picks itself and connects to it.
  XDisplay() : connection_(server_.name()) {}

  bool Ready() const { return connection_.Open(); }
  // ":N", for the game's DISPLAY.
  const std::string& Name() const { return server_.name(); }

  // Waits up to `limit` for a shown window with this caption and gives it the
  // keyboard; false if none shows.
  bool FocusWindow(const char* caption, std::chrono::milliseconds limit);

  // Presses or releases the key of an X keysym (XK_z, XK_Escape, ...).
  void Key(unsigned long keysym, bool down);

 private:
  testsupport::Xvfb server_;
  testsupport::XConnection connection_;
};

}  // namespace damaged
