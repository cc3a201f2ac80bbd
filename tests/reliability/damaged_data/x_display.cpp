/*
 * Gives the game's window the keyboard and sends it fake key presses through XTest on the test's
 * own Xvfb.
 */
#include "x_display.h"

// Last: Xlib's macros would collide with the names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace damaged {

bool XDisplay::FocusWindow(const char* caption, std::chrono::milliseconds limit) {
  const testsupport::WindowId window = connection_.FindWindow(caption, limit);
  return window != 0 && connection_.Focus(window);
}

void XDisplay::Key(unsigned long keysym, bool down) {
  Display* display = connection_.display();
  const KeyCode code = XKeysymToKeycode(display, keysym);
  XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
  // Flushing sends the event at once, so the game sees the key during the caller's following
  // pause.
  XFlush(display);
}

}  // namespace damaged
