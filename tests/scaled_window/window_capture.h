// The X side of the scaled-window test: the SDL window's X id, what the
// server shows in it, and resizing it from outside as a window manager would.
// Xlib's macros collide with ordinary names, so none of it shows here.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

struct _XDisplay;

namespace window_capture {

struct Capture {
  int frame = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row
};

// The X window behind an SDL window, or 0 when it is not on X11.
unsigned long XWindowOf(SDL_Window* window);

// Every pixel the X server shows in the window, as a screenshot takes them;
// empty (0 x 0) when the window cannot be read.
Capture Grab(_XDisplay* display, unsigned long window, int frame);

// Moves the window to the screen's corner at a new size (a window reaching
// past the screen's edge cannot be read whole) and waits until the server has
// taken it.
void Resize(_XDisplay* display, unsigned long window, int width, int height);

// Whether a window manager holds the screen, waited for up to ten seconds.
bool WaitForWindowManager(_XDisplay* display);

}  // namespace window_capture
